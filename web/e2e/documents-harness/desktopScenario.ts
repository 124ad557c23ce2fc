// Inside the desktop window the harness runs the document service's desktop path once, from
// the image cache to the download, and prints each answer as a RESULT line on the console.
import * as documents from '$lib/documents';

const log = (key: string, value: unknown) => console.log('RESULT ' + JSON.stringify([key, value]));

async function step(key: string, run: () => Promise<unknown>): Promise<unknown> {
  try {
    const value = await run();
    log(key, { ok: value ?? null });
    return value;
  } catch (error) {
    log(key, { err: error instanceof Error ? error.message : String(error) });
    return undefined;
  }
}

export async function runDesktopScenario(): Promise<void> {
  const request = await (await fetch('/demo-request.json')).json();
  const school = (await step('images', () =>
    documents.ensureSchoolImagesCached({ ...request.school, id: 'demo-school', logo_url: null, school_stamp_url: '' })
  )) as documents.SchoolDocumentData;
  const records: documents.DocumentRecords = {
    student: request.student,
    school,
    invoice: request.invoice,
    instructor: request.instructor,
    professor: request.professor,
    registrationNumbers: { vehicle: request.vehicle.registration_number, trailer: request.trailer.registration_number }
  };

  const generated = (await step('generated', async () =>
    (await documents.generateDocumentPdf('/templates/contract-scolarizare.html', 'Taranu_Stefan-Catalin_Contract_Scolarizare.pdf', records)).filePath
  )) as string | undefined;
  if (generated) {
    await step('opened', () => documents.openDocument(generated));
    await step('downloaded', () => documents.downloadDocumentFile(generated));
  }

  await step('regenerated', async () => {
    const template = await documents.loadTemplate('caiet-cursant.html');
    const map = documents.buildDocumentDataMap(records);
    const snapshot = await documents.createDocumentSnapshot(template, map, { id: '', type_name: 'student_logbook' }, { platform: documents.desktopPlatformTag });
    const answer = await documents.regenerateFromSnapshot({ document_name: 'Caiet_Regenerat.pdf', metadata: snapshot });
    return { filePath: answer.filePath, templateChanged: answer.templateChanged, blobSize: answer.blob.size };
  });

  await step('saved', async () => {
    const pdf = await documents.htmlToPdfBlob('<!doctype html><html lang="ro"><body><p>Chitanță de probă</p></body></html>', {});
    await documents.saveAndOpenPdf(pdf, 'Salvat_Din_Pagina.pdf');
    return pdf.size > 0;
  });
  log('done', true);
}
