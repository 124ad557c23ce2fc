/*
 * Builds the shared work counter on first call, which C++ makes thread-safe.
 */
#include "bridge/document_work.hpp"

namespace sarvelin::bridge {

DocumentWork& document_work() {
  static DocumentWork work;
  return work;
}

}  // namespace sarvelin::bridge
