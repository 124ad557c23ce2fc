// The settings data service: everything the settings pages and the enrolment form read and
// change about the school, its services, staff, vehicles and user accounts.
export { getSchool, updateSchool, schoolNotFoundMessage, type SchoolRow } from './schoolProfile';
export {
  getCategories,
  getActiveCategoryCodes,
  createCategory,
  updateCategory,
  deleteCategory,
  serviceHasEnrollmentsMessage,
  type CategoryRow,
  type CategoryValues,
  type ContractTemplate
} from './categories';
export { getInstructors, createInstructor, updateInstructor, deleteInstructor, type InstructorRow } from './instructors';
export { getVehicles, createVehicle, updateVehicle, deleteVehicle, type VehicleRow } from './vehicles';
export {
  getSchoolUsers,
  createSchoolUser,
  updateUser,
  deactivateUser,
  restoreUser,
  sendPasswordReset,
  userNotCreatedMessage,
  type SchoolUserRow,
  type NewSchoolUser
} from './schoolUsers';
export { getCurrentSchoolId, getCurrentAppUserId } from '$lib/session/appUser';
export { saveWithAudit, writeAuditLog } from '$lib/session/audit';
