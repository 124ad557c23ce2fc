import { describe, expect, it } from 'vitest';
import type { PaymentAlert } from '$lib/services/paymentAlerts';
import type { StudentRow } from '$lib/services/students';
import {
  categoryText,
  createStudentFilter,
  hasExpiringPapers,
  isFilterActive,
  listFooter,
  nextSort,
  normalizeSearch,
  paymentTooltip,
  pluralizeStudents,
  sortStudents
} from './listRules';
import { studentStatusBadge } from './studentStatus';

let counter = 0;
function student(fields: Partial<StudentRow> & { codes?: string[] }): StudentRow {
  counter += 1;
  const { codes = [], ...rest } = fields;
  return {
    id: `s${counter}`,
    school_id: 'school',
    first_name: 'Ion',
    last_name: 'Popescu',
    cnp: null,
    phone: null,
    email: null,
    enrollment_number: null,
    enrollment_date: null,
    status: 'active',
    id_expiry_date: null,
    medical_certificate_valid_until: null,
    criminal_record_valid_until: null,
    created_at: '2026-01-01T00:00:00Z',
    student_enrollments: codes.map((code) => ({ category: { id: `c-${code}`, code } })),
    ...rest
  };
}

const ion = student({ first_name: 'Ion', last_name: 'Popescu', cnp: '1900101123456', phone: '0722 123 456', email: 'Ion.P@Mail.ro', status: 'active' });
const stefan = student({ first_name: 'Ștefan', last_name: 'Țărană', phone: '0733000111', status: 'withdrawn' });
const ana = student({ first_name: 'Ana', last_name: 'Ionescu', email: null, cnp: null, status: 'pending' });
const maria = student({ first_name: 'Maria', last_name: 'Popa', status: 'withdrawn' });
const rows = [ion, stefan, ana, maria];

describe('search and status filter', () => {
  const filter = createStudentFilter(rows);
  const names = (text: string, status = 'all') => filter.combined(text, status).map((row) => row.first_name);

  it.each([
    ['', 'all', ['Ion', 'Ștefan', 'Ana', 'Maria']],
    ['   ', 'all', ['Ion', 'Ștefan', 'Ana', 'Maria']],
    ['  popescu   ion ', 'all', ['Ion']], // trimmed, spaces collapsed, either order
    ['ION POPESCU', 'all', ['Ion']],
    ['ion', 'all', ['Ion', 'Ana']], // Ana Ionescu by her last name
    ['0722', 'all', ['Ion']], // the first group of a phone stored with spaces
    ['0722123', 'all', []], // stored spaces are compared too
    ['0722 123', 'all', ['Ion']],
    ['ion.p@mail', 'all', ['Ion']], // e-mail without case
    ['19001011', 'all', ['Ion']], // CNP
    ['ștefan', 'all', ['Ștefan']], // with the diacritics typed
    ['stefan', 'all', []], // diacritics are not folded
    ['tarana', 'all', []],
    ['', 'withdrawn', ['Ștefan', 'Maria']],
    ['pop', 'withdrawn', ['Maria']],
    ['', 'suspended', []]
  ])('search %j with status %s', (text, status, expected) => {
    expect(names(text, status)).toEqual(expected);
  });

  it('never matches a missing CNP, phone or e-mail', () => {
    expect(names('null')).toEqual([]);
    expect(names('undefined')).toEqual([]);
  });

  it('answers a typed sequence of queries as fresh searches would', () => {
    const typed = createStudentFilter(rows);
    for (const [text, status] of [['p', 'all'], ['po', 'all'], ['pop', 'all'], ['popa', 'all'], ['pop', 'all'], ['o', 'withdrawn'], ['on', 'all'], ['', 'all']]) {
      expect(typed.combined(text, status)).toEqual(createStudentFilter(rows).combined(text, status));
    }
  });

  it('filters rows in the order it is given', () => {
    expect(filter.combined('', 'withdrawn', [maria, ion, stefan]).map((row) => row.first_name)).toEqual(['Maria', 'Ștefan']);
  });

  it.each([
    ['', 'all', false],
    ['  ', 'all', false],
    ['x', 'all', true],
    ['', 'withdrawn', true]
  ])('filter active for %j / %s: %s', (text, status, active) => {
    expect(isFilterActive(text, status)).toBe(active);
  });

  it('normalises a query', () => {
    expect(normalizeSearch('  Ana \t  MARIA\n ')).toBe('ana maria');
  });
});

describe('sorting', () => {
  const a1 = student({ first_name: 'Ion', last_name: 'Popescu', codes: ['B'], enrollment_date: '2026-03-01' });
  const a2 = student({ first_name: 'ion', last_name: 'Popescu', codes: ['B'], enrollment_date: '2026-01-15' });
  const b = student({ first_name: 'Ștefan', last_name: 'Albu', codes: ['C', 'B', 'C'], enrollment_date: null });
  const c = student({ first_name: 'Sorin', last_name: 'Zaharia', codes: [], enrollment_date: '2025-12-31' });
  const d = student({ first_name: 'Ana', last_name: 'Zamfir', codes: ['A'], enrollment_date: '2026-03-01' });
  const list = [a1, a2, b, c, d];
  const ids = (sorted: StudentRow[]) => sorted.map((row) => row.id);

  it.each([
    // First names without case or accents (Ștefan next to Sorin), then last names; equal names keep the store order.
    ['name', 'asc', [d, a1, a2, c, b]],
    ['name', 'desc', [b, c, a1, a2, d]],
    // Category texts; no enrolment is the empty text and comes first ascending.
    ['category', 'asc', [c, d, a1, a2, b]],
    ['category', 'desc', [b, a1, a2, d, c]],
    // ISO dates as text; a missing date first ascending; equal dates keep the store order.
    ['enrollment_date', 'asc', [b, c, a2, a1, d]],
    ['enrollment_date', 'desc', [a1, d, a2, c, b]]
  ] as const)('by %s %s', (key, direction, expected) => {
    expect(ids(sortStudents(list, key, direction))).toEqual(ids([...expected]));
  });

  it('moves through the header clicks', () => {
    let sort = nextSort(null, 'name');
    expect(sort).toEqual({ key: 'name', direction: 'asc' });
    sort = nextSort(sort, 'name');
    expect(sort).toEqual({ key: 'name', direction: 'desc' });
    sort = nextSort(sort, 'category');
    expect(sort).toEqual({ key: 'category', direction: 'asc' });
  });

  it('shows distinct category codes in their order', () => {
    expect(categoryText(b)).toBe('C, B');
    expect(categoryText(c)).toBe('');
    expect(categoryText({ student_enrollments: [{ category: null }, { category: { id: 'x', code: 'BE' } }] })).toBe('BE');
  });
});

describe('papers about to expire tint the row', () => {
  // The afternoon of 25 October 2026, the day the clocks go back in Romania.
  const now = new Date(2026, 9, 25, 16, 0);
  it.each([
    [{}, false],
    [{ id_expiry_date: '2025-06-01' }, true], // expired last year
    [{ medical_certificate_valid_until: '2026-11-24' }, true], // 30 days ahead
    [{ criminal_record_valid_until: '2026-11-25' }, false], // 31 days ahead
    [{ id_expiry_date: '2027-05-01', criminal_record_valid_until: '2026-10-25' }, true],
    [{ id_expiry_date: 'not a date' }, false]
  ])('%j: %s', (papers, tinted) => {
    expect(hasExpiringPapers(student(papers as Partial<StudentRow>), now)).toBe(tinted);
  });
});

describe('count texts', () => {
  it.each([
    [0, '0 cursanți'],
    [1, '1 cursant'],
    [2, '2 cursanți'],
    [19, '19 cursanți'],
    [20, '20 de cursanți'],
    [100, '100 de cursanți'],
    [101, '101 cursanți'],
    [119, '119 cursanți'],
    [120, '120 de cursanți'],
    [200, '200 de cursanți'],
    [1019, '1019 cursanți'],
    [1020, '1020 de cursanți']
  ])('%i → %s', (n, text) => {
    expect(pluralizeStudents(n)).toBe(text);
  });

  it('names the total only with a filter', () => {
    expect(listFooter(2, 60, true)).toBe('Afișare 2 cursanți din 60');
    expect(listFooter(1, 1, true)).toBe('Afișare 1 cursant din 1');
    expect(listFooter(60, 60, false)).toBe('60 de cursanți');
  });
});

describe('badges', () => {
  it('lists every unpaid instalment in the payment tooltip', () => {
    const entry = (n: number, remaining: number, due: string) => ({
      id: `i${n}`,
      installment_number: n,
      amount: 1000,
      paid_amount: 1000 - remaining,
      due_date: due,
      remaining
    });
    const alert: PaymentAlert = {
      level: 'overdue',
      worstInstallment: entry(1, 0.01, '2026-10-01'),
      unpaidInstallments: [entry(1, 0.01, '2026-10-01'), entry(2, 1234.5, '2026-11-02')]
    };
    expect(paymentTooltip(alert)).toBe('Rata #1: 0,01 RON — scadentă 01.10.2026\nRata #2: 1.234,50 RON — scadentă 02.11.2026');
  });

  it.each([
    ['active', 'Activ', 'green'],
    ['pending', 'În așteptare', 'gray'],
    ['completed', 'Finalizat', 'blue'],
    ['suspended', 'Suspendat', 'yellow'],
    ['withdrawn', 'Retras', 'red'],
    ['enrolled', 'enrolled', 'gray']
  ])('student status %s reads %s in %s', (status, label, colour) => {
    const badge = studentStatusBadge(status);
    expect(badge.label).toBe(label);
    expect(badge.classes).toContain(`bg-${colour}-100`);
  });
});
