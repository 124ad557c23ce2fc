// The document kinds: type name, template file and the base name of the generated file.

export const documentTemplateFiles: Readonly<Record<string, string>> = {
  data_processing_agreement: 'acord-prelucrare-date.html',
  enrollment_application: 'cerere-inscriere.html',
  training_contract: 'contract-scolarizare.html',
  supplementary_hours_contract: 'contract-ore-suplimentare.html',
  chief_service_request: 'cerere-sef-serviciu.html',
  training_records: 'fise-scolarizare.html',
  student_logbook: 'caiet-cursant.html',
  criminal_record_consent: 'formular-cazier.html',
  exam_penalty_sheet: 'fisa-penalizare-examen.html',
  payment_receipt: 'chitanta-plata.html'
};

export const documentFileBaseNames: Readonly<Record<string, string>> = {
  data_processing_agreement: 'Acord_Prelucrare_Date',
  enrollment_application: 'Cerere_Inscriere',
  training_contract: 'Contract_Scolarizare',
  supplementary_hours_contract: 'Contract_Ore_Suplimentare',
  chief_service_request: 'Cerere_Sef_Serviciu',
  training_records: 'Fise_Scolarizare',
  student_logbook: 'Caiet_Cursant',
  criminal_record_consent: 'Formular_Cazier',
  exam_penalty_sheet: 'Fisa_Penalizare_Examen',
  payment_receipt: 'Chitanta'
};

/** The base name of a kind's generated file; a type name not in the table stands for itself. */
export function documentFileBaseName(typeName: string): string {
  return Object.hasOwn(documentFileBaseNames, typeName) ? documentFileBaseNames[typeName] : typeName;
}

/** The kinds a service can be sold with: the contracts, labelled by their file's base name. */
export const contractChoices: ReadonlyArray<{ value: string; label: string }> = Object.keys(documentTemplateFiles)
  .filter((typeName) => typeName.includes('contract'))
  .map((typeName) => ({ value: typeName, label: documentFileBaseName(typeName).replaceAll('_', ' ') }));
