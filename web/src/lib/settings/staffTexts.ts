// The texts that tell the driving-instructor page from the theory-teacher page.
import type { StaffKind } from './staffForm';

export interface StaffTexts {
  pageTitle: string;
  search: string;
  add: string;
  showInactive: string;
  notFound: string;
  none: string;
  newTitle: string;
  editTitle: string;
  rolesNote: string;
  accountHelp: string;
  activeLabel: string;
  saveFallback: string;
  deactivateQuestion: string;
  deactivateFailed: string;
}

export const staffTexts: Record<StaffKind, StaffTexts> = {
  instructor: {
    pageTitle: 'Instructori',
    search: 'Caută instructor...',
    add: 'Adaugă instructor',
    showInactive: 'Afișează și instructorii inactivi',
    notFound: 'Nu s-au găsit instructori',
    none: 'Nu există instructori',
    newTitle: 'Instructor nou',
    editTitle: 'Editează instructor',
    rolesNote: 'Un instructor poate avea ambele roluri (instructor auto și profesor legislație)',
    accountHelp: 'Asociază acest instructor cu un cont de utilizator existent',
    activeLabel: 'Instructorul este activ',
    saveFallback: 'Eroare la salvarea instructorului',
    deactivateQuestion: 'Sigur doriți să dezactivați instructorul ',
    deactivateFailed: 'Eroare la dezactivarea instructorului'
  },
  professor: {
    pageTitle: 'Profesori Legislație',
    search: 'Caută profesor legislație...',
    add: 'Adaugă profesor legislație',
    showInactive: 'Afișează și profesorii inactivi',
    notFound: 'Nu s-au găsit profesori',
    none: 'Nu există profesori legislație',
    newTitle: 'Profesor legislație nou',
    editTitle: 'Editează profesor legislație',
    rolesNote: 'Un instructor poate avea ambele roluri (profesor și instructor auto)',
    accountHelp: 'Asociază acest profesor cu un cont de utilizator existent',
    activeLabel: 'Profesorul este activ',
    saveFallback: 'Eroare la salvarea profesorului',
    deactivateQuestion: 'Sigur doriți să dezactivați profesorul ',
    deactivateFailed: 'Eroare la dezactivarea profesorului'
  }
};
