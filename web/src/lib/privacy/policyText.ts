// The privacy policy of the application, in the order the page shows it. Each section has its
// paragraphs and lists, and optionally numbered sub-sections with their own.

export interface PolicyBlock {
  /** A paragraph, or a bulleted list when `items` is given (with `text` as its lead-in). */
  text?: string;
  items?: string[];
  /** A link shown after the paragraph. */
  link?: { label: string; href: string };
}

export interface PolicySubsection {
  heading: string;
  blocks: PolicyBlock[];
}

export interface PolicySection {
  heading: string;
  blocks: PolicyBlock[];
  subsections?: PolicySubsection[];
}

export const policyTitle = 'Politică de Confidențialitate';
export const policyUpdated = 'Ultima actualizare: 28 decembrie 2024';

export const operatorContact = {
  privacyEmail: 'confidentialitate@sarvelin.ro',
  dpoEmail: 'dpo@sarvelin.ro',
  postalAddress: 'Sarvelin, Str. Observatorului nr. 12, 400363 Cluj-Napoca, România'
};

export const authorityContact = {
  name: 'Autoritatea Națională de Supraveghere a Prelucrării Datelor cu Caracter Personal (ANSPDCP)',
  website: 'https://www.dataprotection.ro',
  email: 'anspdcp@dataprotection.ro',
  phone: '+40 318 059 211',
  address: 'B-dul G-ral. Gheorghe Magheru nr. 28-30, sector 1, București'
};

const settingsPath = 'Setări → Confidențialitate și Date';

export const policySections: PolicySection[] = [
  {
    heading: '1. Introducere',
    blocks: [
      {
        text: 'Bine ați venit în Sarvelin, aplicația de gestiune pentru școlile de șoferi. Această politică explică ce date prelucrăm atunci când folosiți aplicația, în ce scop, unde le păstrăm, cât timp și ce drepturi aveți asupra lor.'
      },
      {
        text: 'Prelucrarea se face în conformitate cu Regulamentul (UE) 2016/679 privind protecția persoanelor fizice în ceea ce privește prelucrarea datelor cu caracter personal (GDPR) și cu legislația română aplicabilă, în special Legea nr. 190/2018 privind măsurile de punere în aplicare a GDPR.'
      }
    ]
  },
  {
    heading: '2. Date pe care le colectăm',
    blocks: [],
    subsections: [
      {
        heading: '2.1 Date de identificare și autentificare',
        blocks: [
          {
            text: 'Pentru a crea și folosi contul școlii păstrăm:',
            items: [
              'adresa de e-mail a fiecărui utilizator al școlii;',
              'parola, păstrată exclusiv în formă criptată (nu poate fi citită de nimeni, nici de noi);',
              'numele școlii și datele ei de contact (adresă, telefon, e-mail, cod fiscal);',
              'numele și prenumele utilizatorilor și rolul lor în școală.'
            ]
          }
        ]
      },
      {
        heading: '2.2 Date de utilizare și analiză (opțional)',
        blocks: [
          {
            text: 'Numai dacă administratorul școlii își dă consimțământul explicit, colectăm statistici anonime despre folosirea aplicației:',
            items: [
              'statistici de utilizare (pornirea și închiderea aplicației, versiunea folosită);',
              'timpul petrecut în aplicație;',
              'ecranele vizitate;',
              'acțiunile efectuate (de exemplu conectarea și deconectarea);',
              'informații despre dispozitiv (sistemul de operare și tipul aplicației).'
            ]
          },
          {
            text: 'Nu colectăm niciodată:',
            items: [
              'numele sau CNP-urile cursanților;',
              'date financiare (facturi, plăți, sume);',
              'adrese IP complete;',
              'orice informație personală care v-ar putea identifica.'
            ]
          }
        ]
      },
      {
        heading: '2.3 Rapoarte de eroare (opțional)',
        blocks: [
          {
            text: 'Aplicația nu trimite în prezent rapoarte de eroare nicăieri. Opțiunea „Partajează rapoarte de eroare” păstrează doar alegerea școlii; dacă vom începe să trimitem rapoarte, ele vor conține numai mesajul tehnic al erorii, versiunea aplicației și sistemul de operare, numai cu consimțământul școlii, iar această politică va fi actualizată înainte.'
          }
        ]
      }
    ]
  },
  {
    heading: '3. Cum folosim datele',
    blocks: [],
    subsections: [
      {
        heading: '3.1 Date de autentificare',
        blocks: [
          {
            text: 'Le folosim pentru a vă permite conectarea, pentru a separa datele fiecărei școli, pentru resetarea parolei și pentru mesajele legate de cont. Temeiul prelucrării este executarea contractului de utilizare a aplicației.'
          }
        ]
      },
      {
        heading: '3.2 Date de analiză',
        blocks: [
          {
            text: 'Le folosim doar pentru a înțelege ce funcționalități sunt folosite și pentru a îmbunătăți aplicația. Identificatorii școlii și ai utilizatorului sunt transformați ireversibil (hash SHA-256) înainte de trimitere. Temeiul prelucrării este consimțământul dumneavoastră.'
          }
        ]
      },
      {
        heading: '3.3 Rapoarte de eroare',
        blocks: [
          {
            text: 'Nu prelucrăm în prezent rapoarte de eroare (vezi 2.3). Dacă le vom colecta, le vom folosi numai pentru a găsi și a corecta problemele tehnice ale aplicației, cu temeiul consimțământului dumneavoastră.'
          }
        ]
      }
    ]
  },
  {
    heading: '4. Unde stocăm datele',
    blocks: [
      {
        text: 'Datele sunt păstrate în următoarele locuri:',
        items: [
          'serverul Sarvelin, într-o bază de date PostgreSQL: datele contului, ale școlii și ale cursanților; în varianta găzduită serverul se află în Uniunea Europeană, iar într-o instalare locală pe calculatorul ales de școală;',
          'colectorul de statistici Sarvelin, alături de server: statisticile anonime de utilizare, numai cu consimțământul școlii;',
          'serviciul de rapoarte de eroare Sarvelin: nu primește în prezent niciun raport (vezi 2.3);',
          'pe dispozitivul dumneavoastră: o memorie locală temporară (documente generate, imaginile școlii, preferințe de afișare).'
        ]
      },
      {
        text: 'În varianta găzduită, furnizorii de infrastructură prelucrează datele numai în Spațiul Economic European, pe baza unor contracte de prelucrare a datelor conforme GDPR. Într-o instalare locală datele rămân pe calculatorul școlii.'
      }
    ]
  },
  {
    heading: '5. Cât timp păstrăm datele',
    blocks: [
      {
        items: [
          'datele contului: cât timp școala folosește aplicația; un cont dezactivat nu mai are acces, dar rămâne în evidențele școlii;',
          'datele cursanților: atât cât cere legea (cel puțin 5 ani pentru evidențele școlii);',
          `datele de analiză: cel mult 2 ani; administratorul școlii le poate șterge oricând din ${settingsPath};`,
          'rapoartele de eroare: nu sunt colectate în prezent.'
        ]
      }
    ]
  },
  {
    heading: '6. Drepturile dumneavoastră (GDPR)',
    blocks: [{ text: 'În calitate de persoană vizată aveți următoarele drepturi:' }],
    subsections: [
      {
        heading: '6.1 Dreptul de acces',
        blocks: [{ text: 'Puteți afla oricând dacă prelucrăm date despre dumneavoastră și puteți primi o copie a acestora.' }]
      },
      {
        heading: '6.2 Dreptul la rectificare',
        blocks: [{ text: 'Puteți cere corectarea datelor inexacte sau completarea celor incomplete.' }]
      },
      {
        heading: '6.3 Dreptul la ștergere',
        blocks: [
          {
            text: `Puteți cere ștergerea datelor atunci când nu mai sunt necesare, cu excepția celor pe care legea ne obligă să le păstrăm. Statisticile de utilizare colectate pentru școală pot fi șterse oricând de administratorul școlii din ${settingsPath}.`
          }
        ]
      },
      {
        heading: '6.4 Dreptul la portabilitate',
        blocks: [{ text: 'Puteți primi datele furnizate de dumneavoastră într-un format structurat, folosit în mod curent (de exemplu CSV).' }]
      },
      {
        heading: '6.5 Dreptul de a retrage consimțământul',
        blocks: [
          {
            text: `Puteți retrage oricând consimțământul pentru statistici și rapoarte de eroare din ${settingsPath}. Retragerea nu afectează legalitatea prelucrării făcute înainte de ea.`
          }
        ]
      },
      {
        heading: '6.6 Dreptul la opoziție',
        blocks: [{ text: 'Vă puteți opune prelucrării bazate pe interesul nostru legitim, din motive legate de situația dumneavoastră particulară.' }]
      },
      {
        heading: '6.7 Dreptul de a depune o plângere',
        blocks: [
          {
            text: `Dacă considerați că datele vă sunt prelucrate nelegal, puteți depune o plângere la ${authorityContact.name}, e-mail ${authorityContact.email}, telefon ${authorityContact.phone}, site:`,
            link: { label: authorityContact.website.replace('https://', ''), href: authorityContact.website }
          }
        ]
      }
    ]
  },
  {
    heading: '7. Gestionarea consimțământului',
    blocks: [
      {
        text: 'Colectarea statisticilor de utilizare și a rapoartelor de eroare este complet opțională. Aplicația funcționează la fel, indiferent de alegerea făcută.'
      },
      {
        text: 'Administratorul școlii poate:',
        items: [
          'activa sau dezactiva separat statisticile de utilizare și rapoartele de eroare;',
          'vedea data ultimei modificări a consimțământului;',
          'schimba oricând alegerea, cu efect imediat;',
          'cere ștergerea statisticilor colectate pentru școală, care oprește și colectarea.'
        ]
      },
      { text: `Toate aceste opțiuni se găsesc în ${settingsPath}.` }
    ]
  },
  {
    heading: '8. Securitatea datelor',
    blocks: [
      {
        text: 'Protejăm datele prin următoarele măsuri:',
        items: [
          'comunicare criptată (HTTPS/TLS) între aplicație și server;',
          'parole păstrate numai ca hash bcrypt;',
          'separare strictă între școli, impusă de baza de date: fiecare școală vede numai datele proprii;',
          'sesiuni încheiate la deconectare, la schimbarea parolei și la dezactivarea contului;',
          'limitarea numărului de încercări de autentificare;',
          'jurnale tehnice fără parole, chei de acces sau CNP-uri.'
        ]
      }
    ]
  },
  {
    heading: '9. Servicii terțe',
    blocks: [],
    subsections: [
      {
        heading: '9.1 Serverul Sarvelin (Backend și Autentificare)',
        blocks: [
          {
            items: [
              'scop: păstrarea datelor școlii și autentificarea utilizatorilor;',
              'locație: Uniunea Europeană în varianta găzduită, calculatorul școlii într-o instalare locală;',
              'date: datele conturilor, ale școlii și ale cursanților, separate pe școli.'
            ]
          }
        ]
      },
      {
        heading: '9.2 Colectorul de statistici Sarvelin (Analiză - opțional)',
        blocks: [
          {
            items: [
              'scop: statistici anonime de utilizare;',
              'date: evenimente fără date personale, cu identificatori transformați prin hash;',
              'condiție: numai cu consimțământul școlii.'
            ]
          }
        ]
      },
      {
        heading: '9.3 Serviciul de rapoarte de eroare Sarvelin (Raportare erori - opțional)',
        blocks: [
          {
            items: [
              'scop: găsirea și corectarea erorilor tehnice;',
              'stare: aplicația nu trimite în prezent rapoarte de eroare;',
              'condiție: numai cu consimțământul școlii, dacă vor fi trimise.'
            ]
          }
        ]
      }
    ]
  },
  {
    heading: '10. Protecția minorilor',
    blocks: [
      {
        text: 'Aplicația nu este destinată folosirii directe de către persoane sub 18 ani. Datele cursanților minori sunt prelucrate de școala de șoferi, în calitate de operator, iar Sarvelin acționează ca persoană împuternicită, numai pe baza instrucțiunilor școlii.'
      }
    ]
  },
  {
    heading: '11. Modificări ale politicii',
    blocks: [
      {
        text: 'Vă anunțăm prin e-mail orice modificare importantă a acestei politici. Atunci când o modificare privește prelucrări bazate pe consimțământ, vă vom cere din nou consimțământul.'
      }
    ]
  },
  {
    heading: '12. Contact',
    blocks: [
      {
        text: 'Pentru orice întrebare sau solicitare privind datele personale ne puteți scrie:',
        items: [
          `e-mail: ${operatorContact.privacyEmail};`,
          `adresă poștală: ${operatorContact.postalAddress};`,
          `responsabilul cu protecția datelor (DPO): ${operatorContact.dpoEmail}.`
        ]
      },
      { text: 'Vom răspunde la solicitarea dumneavoastră în maxim 30 de zile, conform GDPR.' }
    ]
  }
];
