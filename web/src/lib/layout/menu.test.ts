import { describe, expect, it } from 'vitest';
import { isActiveEntry, menuEntries } from './menu';

describe('side menu', () => {
  it.each([
    ['/dashboard/students/42', ['Cursanți']],
    ['/dashboard', ['Panou Principal']],
    ['/dashboard/settings/users', ['Setări']],
    ['/dashboard/seriesx', []]
  ])('at %s the active entries are %j', (path, labels) => {
    expect(menuEntries.filter((entry) => isActiveEntry(entry.href, path)).map((entry) => entry.label)).toEqual(labels);
  });
});
