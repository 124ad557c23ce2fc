/*
 * Gives the document request its JSON form for reading, and the cached image paths theirs for
 * reading and writing. The request is mostly a shell around other records: student, school,
 * invoice and the catalog entries have their own schema() functions, so keys inside them are
 * changed there.
 */
#include "documents/records/document_request.hpp"

namespace sarvelin::documents {

const json_reader::RecordSchema<GenerateDocumentRequest>& GenerateDocumentRequest::schema() {
  using R = GenerateDocumentRequest;
  // Two-word keys are camelCase at this level, as templatePath for template_path, while the nested
  // records use snake_case.
  static const auto s = json_reader::RecordSchema<R>("GenerateDocumentRequest")
                            .field("templatePath", &R::template_path)
                            .field("outputPath", &R::output_path)
                            .field("student", &R::student)
                            .field("school", &R::school)
                            .field("invoice", &R::invoice)
                            .field("instructor", &R::instructor)
                            .field("professor", &R::professor)
                            .field("vehicle", &R::vehicle)
                            .field("trailer", &R::trailer)
                            .field("fieldMappings", &R::field_mappings);
  return s;
}

const json_reader::RecordSchema<CachedImagePaths>& CachedImagePaths::schema() {
  using R = CachedImagePaths;
  // These five keys are spelled out again in to_json; both lists must change together for an
  // answer to read back.
  static const auto s = json_reader::RecordSchema<R>("CachedImagePaths")
                            .field("logo_path", &R::logo_path)
                            .field("director_signature_path", &R::director_signature_path)
                            .field("manager_signature_path", &R::manager_signature_path)
                            .field("secretary_signature_path", &R::secretary_signature_path)
                            .field("stamp_path", &R::stamp_path);
  return s;
}

Json to_json(const CachedImagePaths& paths) {
  // An absent path becomes null instead of a dropped key: with only a logo cached, logo_path holds
  // its text and the other four hold null.
  auto text_or_null = [](const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); };
  Json out = Json::object();
  out["logo_path"] = text_or_null(paths.logo_path);
  out["director_signature_path"] = text_or_null(paths.director_signature_path);
  out["manager_signature_path"] = text_or_null(paths.manager_signature_path);
  out["secretary_signature_path"] = text_or_null(paths.secretary_signature_path);
  out["stamp_path"] = text_or_null(paths.stamp_path);
  return out;
}

}  // namespace sarvelin::documents
