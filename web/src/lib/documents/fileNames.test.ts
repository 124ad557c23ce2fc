import { describe, expect, it } from 'vitest';
import { documentOutputFileName, longestOutputName } from './fileNames';

const day = new Date(2026, 2, 5);
const uuid = '1a2b3c4d-5e6f-4a1b-8c9d-0e1f2a3b4c5d';

describe('documentOutputFileName', () => {
  it.each([
    ['Popescu-Ionescu', 'Ștefan', 'training_contract', 'Popescu_Ionescu_Stefan_Contract_Scolarizare_20260305_1a2b3c4d.pdf'],
    ['Țurcanu', 'Ioana Maria', 'custom_kind', 'Turcanu_Ioana_Maria_custom_kind_20260305_1a2b3c4d.pdf'],
    // The form's longest names (100 characters each): the start of the names, then the kind and the date.
    ['P'.repeat(100), 'Ă'.repeat(100), 'supplementary_hours_contract', `${'P'.repeat(100)}_${'A'.repeat(31)}_Contract_Ore_Suplimentare_20260305_1a2b3c4d.pdf`],
    ['Ionescu'.repeat(20), 'Ana', 'training_records', `${'Ionescu'.repeat(20)}_Fise_Scolarizare_20260305_1a2b3c4d.pdf`]
  ])('%s %s, %s', (lastName, firstName, kind, expected) => {
    const name = documentOutputFileName(lastName, firstName, kind, day, uuid);
    expect(name).toBe(expected);
    expect(name.length).toBeLessThanOrEqual(longestOutputName);
  });

  it('takes a random part when none is given', () => {
    expect(documentOutputFileName('Țurcanu', 'Ioana', 'custom_kind', new Date(2026, 11, 31))).toMatch(/^Turcanu_Ioana_custom_kind_20261231_[0-9a-f]{8}\.pdf$/);
  });
});
