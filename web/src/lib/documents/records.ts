// The records a document is made from, as the student file assembles them: the same objects
// travel to the native command (inside a GenerateDocumentRequest) and into the web data map.
import type { SchoolImages } from './schoolImages';

/** The student as a document sees it: flat texts, only the first three required. */
export interface StudentDocumentData {
  id: string;
  first_name: string;
  last_name: string;
  previous_name?: string | null;
  father_initial?: string | null;
  father_name?: string | null;
  mother_name?: string | null;
  citizenship?: string | null;
  cnp?: string | null;
  birth_date?: string | null;
  birth_place?: string | null;
  birth_county?: string | null;
  birth_country?: string | null;
  gender?: string | null;
  email?: string | null;
  phone?: string | null;
  address?: string | null;
  address_number?: string | null;
  city?: string | null;
  county?: string | null;
  postal_code?: string | null;
  id_document_type?: string | null;
  id_series?: string | null;
  id_number?: string | null;
  id_issued_by?: string | null;
  id_issue_date?: string | null;
  id_expiry_date?: string | null;
  emergency_contact_name?: string | null;
  emergency_contact_phone?: string | null;
  emergency_contact_relationship?: string | null;
  enrollment_date?: string | null;
  enrollment_number?: string | null;
  completion_date?: string | null;
  status?: string | null;
  category?: string | null;
  category_code?: string | null;
  arr_registry?: string | null;
  series?: string | null;
  group?: string | null;
  medical_certificate_number?: string | null;
  medical_certificate_date?: string | null;
  medical_certificate_expiry?: string | null;
  medical_facility?: string | null;
  // Only the web map reads these (the native reader ignores them).
  enrollment_numbers?: string[] | null;
  all_enrollment_numbers_formatted?: string | null;
  enrollment_categories?: string[] | null;
  all_categories_formatted?: string | null;
}

/** The school's profile, with the local paths of its cached images on the desktop. */
export interface SchoolDocumentData {
  id?: string;
  name: string;
  cui?: string | null;
  reg_com?: string | null;
  authorization_number?: string | null;
  address: string;
  city: string;
  county: string;
  phone: string;
  email: string;
  director_name?: string | null;
  manager_name?: string | null;
  secretary_name?: string | null;
  logo_url?: string | null;
  director_signature_url?: string | null;
  manager_signature_url?: string | null;
  secretary_signature_url?: string | null;
  school_stamp_url?: string | null;
  logo_cached_path?: string;
  director_signature_cached_path?: string;
  manager_signature_cached_path?: string;
  secretary_signature_cached_path?: string;
  stamp_cached_path?: string;
  [column: string]: unknown;
}

/** The invoice summary printed by contracts; money as text in its shortest decimal form. */
export interface DocumentInvoiceData {
  number?: string | null;
  date?: string | null;
  total?: string | null;
  base_price?: string | null;
  discount?: string | null;
  installments_count?: number | null;
}

export interface InstructorDocumentData {
  name?: string | null;
  license?: string | null;
  license_date?: string | null;
}

export interface ProfessorDocumentData {
  name?: string | null;
  license?: string | null;
  license_date?: string | null;
  certificate_series?: string | null;
  certificate_number?: string | null;
  certificate_issue_date?: string | null;
  certificate_expiry?: string | null;
}

/** The registration numbers of the enrolment's vehicle and trailer. */
export interface RegistrationNumbers {
  vehicle?: string | null;
  trailer?: string | null;
}

/** The records one document is made from: the student and the school, and what else it may name. */
export interface DocumentRecords {
  student: StudentDocumentData;
  school: SchoolDocumentData;
  invoice?: DocumentInvoiceData | null;
  instructor?: InstructorDocumentData | null;
  professor?: ProfessorDocumentData | null;
  registrationNumbers?: RegistrationNumbers | null;
  /** The school's images for a document made in the page (the desktop reads its image cache). */
  images?: SchoolImages;
}

/**
 * The school's images for a document made again: on the desktop the image cache's paths, in a
 * browser the pictures the page has read.
 */
export interface DocumentBranding {
  cachedPaths?: CachedImagePaths | null;
  images?: SchoolImages;
}

/** Placeholder key to HTML-ready text. */
export type DocumentDataMap = Record<string, string>;

/** The five local paths the native image cache answers; null when no such image is cached. */
export interface CachedImagePaths {
  logo_path: string | null;
  director_signature_path: string | null;
  manager_signature_path: string | null;
  secretary_signature_path: string | null;
  stamp_path: string | null;
}
