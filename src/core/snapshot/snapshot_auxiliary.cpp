// The auxiliary side file: breakpoints kept as XML beside a snapshot.

#include "core/snapshot/snapshot_auxiliary.h"

#include <tinyxml2.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/build_info.h"
#include "core/foundations/file_utils.h"
#include "core/foundations/formatting.h"
#include "core/foundations/text_utils.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/breakpoint.h"
#include "core/machine/machine.h"

namespace SnapshotAuxiliary {

namespace {

// Stores a machine's visible breakpoints as XML and brings them back. Save builds the tree from
// the machine and SaveToFile prints it to disk; LoadFromFile parses and checks a file, deletes the
// current breakpoints and lets Load add the stored ones through ReadBreakpoint. The Read helpers
// change a field only when they find a usable value, so a missing or unreadable element leaves the
// default in place.
constexpr const char* kAuxiliaryTag = "[SNPX] ";
constexpr const char* kRoot = "SnapshotAuxiliary";
constexpr const char* kBreakpoints = "Breakpoints";
constexpr const char* kBreakpoint = "Breakpoint";
// Never written as a number: AddPage turns 255 into an empty element, which ChildText reports as
// nothing, so the 255 preset in ReadBreakpoint survives the round trip.
constexpr uint8_t kAnyPage = 255;
constexpr uint64_t kLastRAMPage = 9;
constexpr uint64_t kLastROM = 20;

void AddText(tinyxml2::XMLDocument& document, tinyxml2::XMLElement& parent, const char* name,
             const std::string& text) {
  // The document owns the element from here on; nothing has to be freed by the caller.
  tinyxml2::XMLElement* element = document.NewElement(name);
  // An empty text would still add an empty text node; leave the element
  // empty instead.
  if (!text.empty()) element->SetText(text.c_str());
  parent.InsertEndChild(element);
}

void AddNumber(tinyxml2::XMLDocument& document, tinyxml2::XMLElement& parent, const char* name,
               uint64_t value) {
  AddText(document, parent, name, std::to_string(value));
}

void AddFlag(tinyxml2::XMLDocument& document, tinyxml2::XMLElement& parent, const char* name,
             bool value) {
  AddText(document, parent, name, value ? "true" : "false");
}

// A page number, or an empty element for "any page".
void AddPage(tinyxml2::XMLDocument& document, tinyxml2::XMLElement& parent, const char* name,
             uint8_t page) {
  AddText(document, parent, name, page == kAnyPage ? std::string() : std::to_string(page));
}

// The text of the first child element of that name; nothing when there is
// none or it is empty. Only a text node as the first child that is not a
// comment counts as text.
std::optional<std::string_view> ChildText(const tinyxml2::XMLElement& parent, const char* name) {
  const tinyxml2::XMLElement* element = parent.FirstChildElement(name);
  if (element == nullptr) return std::nullopt;
  // In "<address><!-- x -->5</address>" the comment is skipped and "5" is found. If another
  // element stands before the text, ToText returns null and the result is nothing.
  const tinyxml2::XMLNode* node = element->FirstChild();
  while (node != nullptr && node->ToComment() != nullptr) node = node->NextSibling();
  if (node == nullptr) return std::nullopt;
  const tinyxml2::XMLText* text = node->ToText();
  if (text == nullptr || text->Value() == nullptr || text->Value()[0] == '\0') return std::nullopt;
  // The view points into the document's own text, so it must not outlive the document or a change
  // to that node.
  return std::string_view(text->Value());
}

// Unsigned decimal digits from the first character up to the first other
// one; at least one digit, nothing above `limit` (itself at most 2^32 - 1).
std::optional<uint64_t> ParseNumber(std::string_view text, uint64_t limit) {
  uint64_t value = 0;
  size_t digits = 0;
  for (char c : text) {
    // "12abc" gives 12, but " 5" and "-5" give nothing, as they do not start with a digit.
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Checked after each digit, so value is at most 2^32 - 1 before the next multiplication and
    // cannot overflow 64 bits. With limit 20, "25" goes 2, then 25, and is refused.
    if (value > limit) return std::nullopt;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return value;
}

// The limit is also what protects the cast: it has to fit T, or a large number would be cut to its
// low bits.
template <typename T>
void ReadNumber(const tinyxml2::XMLElement& parent, const char* name, uint64_t limit, T& field) {
  const std::optional<std::string_view> text = ChildText(parent, name);
  if (!text) return;
  if (const std::optional<uint64_t> value = ParseNumber(*text, limit)) {
    field = static_cast<T>(*value);
  }
}

// The words must match exactly in lower case. Otherwise a leading number decides, "0" for false
// and "2" for true, and a text such as "TRUE" leaves the field as it was.
void ReadFlag(const tinyxml2::XMLElement& parent, const char* name, bool& field) {
  const std::optional<std::string_view> text = ChildText(parent, name);
  if (!text) return;
  if (*text == "true") {
    field = true;
  } else if (*text == "false") {
    field = false;
  } else if (const std::optional<uint64_t> value = ParseNumber(*text, UINT32_MAX)) {
    field = *value != 0;
  }
}

void ReadText(const tinyxml2::XMLElement& parent, const char* name, std::string& field) {
  if (const std::optional<std::string_view> text = ChildText(parent, name)) field = *text;
}

// For the log only: Load does not compare these texts with the running program. An element without
// text logs an empty value, a missing one logs nothing.
void LogProducer(const tinyxml2::XMLElement& root, const char* name) {
  const tinyxml2::XMLElement* element = root.FirstChildElement(name);
  if (element == nullptr) return;
  const char* text = element->GetText();
  VelvyLog::Get().Log(0, std::string(kAuxiliaryTag) + name + ": " + (text != nullptr ? text : ""));
}

// The breakpoint list of a side file; null when the document is not one.
const tinyxml2::XMLElement* FindBreakpoints(const tinyxml2::XMLDocument& document) {
  const tinyxml2::XMLElement* root = document.FirstChildElement(kRoot);
  return root != nullptr ? root->FirstChildElement(kBreakpoints) : nullptr;
}

}  // namespace

// Appends to the document, so the caller passes an empty one. The element names and their nesting
// must match what Load and ReadBreakpoint look up. "Model" is written, but Load does not read it.
void Save(tinyxml2::XMLDocument& document, const Machine& machine) {
  document.InsertEndChild(document.NewDeclaration());
  tinyxml2::XMLElement* root = document.NewElement(kRoot);
  document.InsertEndChild(root);
  AddText(document, *root, "ProducerName", ProductNameText);
  AddText(document, *root, "ProducerVersion", ReleaseVersionText);
  AddText(document, *root, "ProducerCommit", velv::BuildTag());
  AddText(document, *root, "Model", machine.GetModelName());
  tinyxml2::XMLElement* list = document.NewElement(kBreakpoints);
  root->InsertEndChild(list);

  for (uint32_t id : machine.Breakpoints().GetBreakpointIds()) {
    const Breakpoint* b = machine.Breakpoints().FindBreakpoint(id);
    // notSaved is not looked at here, so breakpoints restored from a side file are written out
    // again by the next save.
    if (b == nullptr || b->hidden) continue;
    tinyxml2::XMLElement* element = document.NewElement(kBreakpoint);
    list->InsertEndChild(element);
    AddNumber(document, *element, "type", b->type);
    AddNumber(document, *element, "address", b->address);
    AddNumber(document, *element, "address_mask", b->mask);
    AddPage(document, *element, "ram", static_cast<uint8_t>(b->ramPage));
    AddPage(document, *element, "rom", static_cast<uint8_t>(b->rom));
    AddText(document, *element, "condition", b->condition);
    AddText(document, *element, "comment", b->text);
    AddText(document, *element, "locus_path", utils::PathToUTF8(b->locusPath));
    AddNumber(document, *element, "locus_line", b->locusLine);
    AddNumber(document, *element, "snippet", b->snippet);
    AddFlag(document, *element, "enabled", b->enabled);
    AddFlag(document, *element, "one_shot", b->oneShot);
    // Goes through uint32_t because the reader takes unsigned digits only: -1 is written as
    // 4294967295, which ReadBreakpoint casts back to -1.
    AddNumber(document, *element, "hit_count_mode", static_cast<uint32_t>(b->hitMode));
  }
}

// Builds the breakpoint in a local and hands it to the machine only after the last field is read
// and Validate agrees. False means that this one entry was refused; the machine's list is not
// touched before AddBreakpoint.
bool ReadBreakpoint(const tinyxml2::XMLElement& element, Machine& machine) {
  Breakpoint b;
  uint8_t ram = kAnyPage;
  uint8_t rom = kAnyPage;
  // Starts from the default of b, so a file without "hit_count_mode" keeps that default.
  uint32_t hitMode = static_cast<uint32_t>(b.hitMode);
  ReadNumber(element, "type", UINT32_MAX, b.type);
  ReadNumber(element, "address", UINT16_MAX, b.address);
  ReadNumber(element, "address_mask", UINT16_MAX, b.mask);
  // "9" selects page 9; "10" is above the limit, so ram stays 255 just as for an empty element.
  ReadNumber(element, "ram", kLastRAMPage, ram);
  ReadNumber(element, "rom", kLastROM, rom);
  ReadText(element, "condition", b.condition);
  ReadText(element, "comment", b.text);
  std::string locus;
  ReadText(element, "locus_path", locus);
  b.locusPath = utils::UTF8ToPath(locus);
  ReadNumber(element, "locus_line", UINT32_MAX, b.locusLine);
  ReadNumber(element, "snippet", UINT32_MAX, b.snippet);
  ReadFlag(element, "enabled", b.enabled);
  ReadFlag(element, "one_shot", b.oneShot);
  ReadNumber(element, "hit_count_mode", UINT32_MAX, hitMode);
  b.ramPage = static_cast<RAMPage>(ram);
  b.rom = static_cast<ROMType>(rom);
  b.hitMode = static_cast<int32_t>(hitMode);
  // Restored breakpoints belong to the snapshot, not to the model's stored
  // list.
  b.notSaved = true;
  if (!b.Validate()) return false;
  // An id of 0 from AddBreakpoint counts as a refusal.
  return machine.Breakpoints().AddBreakpoint(b) != 0;
}

// Adds to the breakpoints already there; clearing them first is up to the caller, as LoadFromFile
// does. A document without the expected root or list changes nothing.
void Load(const tinyxml2::XMLDocument& document, Machine& machine) {
  const tinyxml2::XMLElement* root = document.FirstChildElement(kRoot);
  if (root == nullptr) return;
  LogProducer(*root, "ProducerName");
  LogProducer(*root, "ProducerVersion");
  LogProducer(*root, "ProducerCommit");
  const tinyxml2::XMLElement* list = root->FirstChildElement(kBreakpoints);
  if (list == nullptr) return;
  // Both lookups go by name, so other elements inside the list are passed over.
  for (const tinyxml2::XMLElement* element = list->FirstChildElement(kBreakpoint);
       element != nullptr; element = element->NextSiblingElement(kBreakpoint)) {
    (void)ReadBreakpoint(*element, machine);  // a refused one is skipped
  }
}

Status SaveToFile(const std::filesystem::path& path, const Machine& machine) {
  tinyxml2::XMLDocument document;
  Save(document, machine);
  tinyxml2::XMLPrinter printer;
  document.Print(&printer);

  // Lines end with CR LF wherever the file is written.
  std::vector<uint8_t> bytes;
  // CStrSize counts the terminating null, hence the - 1; without it a zero byte would end the
  // file. The view is good only while printer lives.
  const std::string_view text(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
  // A guess at the room for the added CRs: 1600 characters reserve 1700 bytes. With more line ends
  // than that the vector simply grows.
  bytes.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') bytes.push_back('\r');
    bytes.push_back(static_cast<uint8_t>(c));
  }
  if (utils::WriteFileBytes(path, bytes) != Status::ok) {
    VelvyLog::Get().Log(2, std::string(kAuxiliaryTag) + "Unable to create auxiliary file: " + utils::QuotedPath(path));
    return Status::error_saving_file;
  }
  return Status::ok;
}

Status LoadFromFile(const std::filesystem::path& path, Machine& machine) {
  std::vector<uint8_t> bytes;
  // A read failure goes back to the caller as it is. On this and the other failing paths the
  // machine keeps its breakpoints, because nothing is deleted before the checks are over.
  const Status read = utils::ReadFileBytes(path, bytes, kMaxFileSize, false);
  if (read != Status::ok) return read;

  tinyxml2::XMLDocument document;
  // The length is passed because bytes has no terminating null. An empty file is a parse error too
  // and ends as malformed.
  const tinyxml2::XMLError error =
      document.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (error != tinyxml2::XML_SUCCESS) {
    VelvyLog::Get().Log(2, std::string(kAuxiliaryTag) +
                               "Unable to read the auxiliary file as an XML document (" +
                               std::to_string(static_cast<int>(error)) + "):" + utils::QuotedPath(path));
    return Status::malformed;
  }
  // Only a side file replaces the breakpoints: any other XML document
  // leaves the user's breakpoints alone.
  if (FindBreakpoints(document) == nullptr) {
    VelvyLog::Get().Log(2, std::string(kAuxiliaryTag) + "The file is not an auxiliary file with breakpoints:" +
                               utils::QuotedPath(path));
    return Status::malformed;
  }
  // Must come after the checks and before Load, which would otherwise add to the old breakpoints.
  // A list without entries is accepted: the old ones go and none are added. The result is ok even
  // if Load skips refused entries.
  machine.Breakpoints().DeleteAllBreakpoints();
  Load(document, machine);
  return Status::ok;
}

}  // namespace SnapshotAuxiliary
