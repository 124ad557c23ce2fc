// The dashboard's side menu.

export interface MenuEntry {
  href: string;
  icon: string;
  label: string;
}

export const menuEntries: readonly MenuEntry[] = [
  { href: '/dashboard', icon: '🏠', label: 'Panou Principal' },
  { href: '/dashboard/students', icon: '👥', label: 'Cursanți' },
  { href: '/dashboard/series', icon: '📚', label: 'Serii & Grupe' },
  { href: '/dashboard/payments', icon: '💳', label: 'Plăți' },
  { href: '/dashboard/reports', icon: '📊', label: 'Rapoarte' },
  { href: '/dashboard/settings', icon: '⚙️', label: 'Setări' }
];

/** "/dashboard" is active only on itself; other entries on every path under them. */
export function isActiveEntry(href: string, path: string): boolean {
  if (href === '/dashboard') return path === '/dashboard';
  return path === href || path.startsWith(`${href}/`);
}
