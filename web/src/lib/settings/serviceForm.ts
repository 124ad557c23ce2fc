// The service dialog's form: a new service's starting values and the rules of a save.
import type { CategoryRow, CategoryValues } from '$lib/services/categories';

export type ServiceForm = CategoryValues;

export const serviceNameTooShortMessage = 'Numele serviciului trebuie să aibă cel puțin 2 caractere';
export const duplicateServiceMessage = 'Un serviciu cu același cod și nume există deja!';

export function newServiceForm(): ServiceForm {
  return {
    code: 'B',
    name: '',
    base_price: 0,
    theory_hours: 28,
    practical_hours: 30,
    validity_months: 12,
    is_active: true,
    contract_template: 'training_contract'
  };
}

export function serviceFormFromRow(row: CategoryRow): ServiceForm {
  return {
    code: row.code,
    name: row.name,
    base_price: Number(row.base_price),
    theory_hours: row.theory_hours,
    practical_hours: row.practical_hours,
    validity_months: row.validity_months,
    is_active: row.is_active,
    contract_template: row.contract_template ?? 'training_contract'
  };
}

/**
 * The first rule a save breaks, or null. Only a new service is checked against the listed
 * ones (active or not): the same code with exactly the same name is a duplicate.
 */
export function validateServiceForm(form: ServiceForm, listed: readonly Pick<CategoryRow, 'code' | 'name'>[], creating: boolean): string | null {
  const name = form.name.trim();
  if (name.length < 2) return serviceNameTooShortMessage;
  if (creating && listed.some((row) => row.code === form.code && row.name === name)) return duplicateServiceMessage;
  return null;
}

/** The eight values a save writes, the name without surrounding blanks. */
export function serviceValues(form: ServiceForm): CategoryValues {
  return {
    code: form.code,
    name: form.name.trim(),
    base_price: form.base_price,
    theory_hours: form.theory_hours,
    practical_hours: form.practical_hours,
    validity_months: form.validity_months,
    is_active: form.is_active,
    contract_template: form.contract_template
  };
}
