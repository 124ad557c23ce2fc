// The student statuses: their Romanian labels and badge colours, shared by every student list.

export const studentStatusLabels: Readonly<Record<string, string>> = {
  active: 'Activ',
  pending: 'În așteptare',
  completed: 'Finalizat',
  suspended: 'Suspendat',
  withdrawn: 'Retras'
};

const badgeClasses: Readonly<Record<string, string>> = {
  active: 'bg-green-100 text-green-800',
  pending: 'bg-gray-100 text-gray-800',
  completed: 'bg-blue-100 text-blue-800',
  suspended: 'bg-yellow-100 text-yellow-800',
  withdrawn: 'bg-red-100 text-red-800'
};

/** An unlisted status shows its own code in grey. */
export function studentStatusBadge(status: string | null | undefined): { label: string; classes: string } {
  const code = status ?? '';
  return {
    label: studentStatusLabels[code] ?? code,
    classes: badgeClasses[code] ?? 'bg-gray-100 text-gray-800'
  };
}

/** The status filter's choices, "all" first. */
export const studentStatusFilterOptions: ReadonlyArray<{ value: string; label: string }> = [
  { value: 'all', label: 'Toți' },
  ...Object.entries(studentStatusLabels).map(([value, label]) => ({ value, label }))
];
