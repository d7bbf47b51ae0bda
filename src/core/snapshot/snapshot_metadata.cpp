/*
 * Builds the creator XML as one string, passing every name and value through Escape.
 */
#include "core/snapshot/snapshot_metadata.h"

namespace {

std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Each source character is looked at once, so the ampersands written here are not escaped again:
  // "a<b" becomes "a&lt;b". Other bytes, UTF-8 sequences included, pass unchanged.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c; break;
    }
  }
  return out;
}

}  // namespace

std::string SnapshotMetadata::ToXML(const std::string& element) const {
  const std::string name = Escape(element);
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + name + ">\n";
  for (const auto& [key, value] : m_pairs) {
    const std::string k = Escape(key);
    xml += "  <" + k + ">" + Escape(value) + "</" + k + ">\n";
  }
  xml += "</" + name + ">\n";
  return xml;
}
