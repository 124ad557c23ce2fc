// The school settings record kept as JSON in schools.settings: fixed defaults laid under
// what is stored, key group by key group.

export const WEEKDAYS = ['monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday', 'sunday'] as const;
export type Weekday = (typeof WEEKDAYS)[number];

export const weekdayNames: Record<Weekday, string> = {
  monday: 'Luni',
  tuesday: 'Marți',
  wednesday: 'Miercuri',
  thursday: 'Joi',
  friday: 'Vineri',
  saturday: 'Sâmbătă',
  sunday: 'Duminică'
};

export interface DayHours {
  open: string;
  close: string;
  closed: boolean;
}

export interface SchoolSettings {
  business_hours: Record<Weekday, DayHours>;
  lesson_duration: { theory_default: number | null; practical_default: number | null };
  notifications: {
    email_enabled: boolean;
    sms_enabled: boolean;
    remind_medical_expiry_days: number | null;
    remind_payment_due_days: number | null;
  };
  invoice_settings: { next_invoice_number: number | null; invoice_prefix: string; include_logo: boolean; footer_text: string };
  default_category: string;
  default_category_id: string;
  group_settings: { max_students_per_group: number | null; auto_create_groups: boolean };
}

const weekday = (open: string, close: string, closed = false): DayHours => ({ open, close, closed });

/** A fresh copy of the defaults (never shared, so editing one form cannot change another). */
export function defaultSchoolSettings(): SchoolSettings {
  return {
    business_hours: {
      monday: weekday('08:00', '18:00'),
      tuesday: weekday('08:00', '18:00'),
      wednesday: weekday('08:00', '18:00'),
      thursday: weekday('08:00', '18:00'),
      friday: weekday('08:00', '18:00'),
      saturday: weekday('09:00', '14:00'),
      sunday: weekday('09:00', '14:00', true)
    },
    lesson_duration: { theory_default: 2, practical_default: 1 },
    notifications: { email_enabled: true, sms_enabled: false, remind_medical_expiry_days: 30, remind_payment_due_days: 7 },
    invoice_settings: { next_invoice_number: 1, invoice_prefix: 'INV', include_logo: false, footer_text: '' },
    default_category: 'B',
    default_category_id: '',
    group_settings: { max_students_per_group: 30, auto_create_groups: true }
  };
}

type Group = 'business_hours' | 'lesson_duration' | 'notifications' | 'invoice_settings' | 'group_settings';
const GROUPS: readonly Group[] = ['business_hours', 'lesson_duration', 'notifications', 'invoice_settings', 'group_settings'];

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const nonEmptyText = (value: unknown): value is string => typeof value === 'string' && value !== '';

/**
 * The record a school works with: each group's default members overlaid by the stored
 * members of that group (one level deep, so a stored day replaces the default day whole);
 * the default service's code and id only when stored non-empty.
 */
export function buildSchoolSettings(stored: unknown): SchoolSettings {
  const settings = defaultSchoolSettings();
  if (!isRecord(stored)) return settings;
  for (const group of GROUPS) {
    const members = stored[group];
    if (isRecord(members)) Object.assign(settings[group], JSON.parse(JSON.stringify(members)));
  }
  if (nonEmptyText(stored.default_category)) settings.default_category = stored.default_category;
  if (nonEmptyText(stored.default_category_id)) settings.default_category_id = stored.default_category_id;
  return settings;
}

export interface LessonChoice {
  value: number;
  label: string;
}

export const theoryDurations: readonly LessonChoice[] = [
  { value: 1, label: '1 oră' },
  { value: 2, label: '2 ore' },
  { value: 3, label: '3 ore' },
  { value: 4, label: '4 ore' }
];

export const practicalDurations: readonly LessonChoice[] = [
  { value: 0.5, label: '0.5 ore (30 min)' },
  { value: 1, label: '1 oră' },
  { value: 1.5, label: '1.5 ore' },
  { value: 2, label: '2 ore' }
];
