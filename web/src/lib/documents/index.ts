// The web document service: templates, the placeholder map, snapshots, in-page rendering and
// the native document commands, behind one set of operations for the pages.
export * from './records';
export { escapeHtml } from './htmlEscape';
export { extractPlaceholderKeys, fillTemplate } from './placeholders';
export { placeSchoolImages, withoutImageKeys, imagePlaceholderKeys, schoolImagePlaces, type SchoolImages, type SchoolImageKind } from './schoolImages';
export { buildDocumentDataMap, formatDocumentDate, enrollmentNumberSuffix, markupKeys } from './dataMap';
export {
  createDocumentSnapshot,
  isValidSnapshot,
  hasTrustedValues,
  getRegenerationInfo,
  templateContentHash,
  desktopPlatformTag,
  snapshotAppVersion,
  type DocumentSnapshot,
  type SnapshotTemplateIdentity,
  type SnapshotGenerationInfo,
  type RegenerationInfo
} from './snapshot';
export { loadTemplate, templateFileName } from './templates';
export { htmlToPdfBlob, orientationFor, type HtmlToPdfOptions, type HtmlToPdfTimings, type PageOrientation } from './htmlToPdf';
export {
  isDesktopShell,
  ensureSchoolImagesCached,
  cachedImagePathsOf,
  nativeGenerateDocumentPdf,
  nativeGeneratePdfFromHtml,
  nativeOpenDocument,
  nativeSaveAndOpenPdf,
  nativeDownloadDocument,
  type GenerateDocumentRequest
} from './nativeDocuments';
export { openDocument, saveAndOpenPdf, downloadDocumentFile } from './fileActions';
export { generateDocumentPdf, type GeneratedDocument } from './generateDocument';
export {
  regenerateFromSnapshot,
  type RegeneratedDocument,
  type StoredDocumentForRegeneration
} from './regenerateDocument';
export { documentOutputFileName, asciiFileNamePart } from './fileNames';
export { documentTemplateFiles, documentFileBaseName, documentFileBaseNames } from './documentKinds';
export { openPendingTab, type PendingTab } from './pendingTab';
