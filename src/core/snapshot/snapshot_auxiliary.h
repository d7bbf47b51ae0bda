#pragma once

// The auxiliary side file of a snapshot: a small XML document stored beside
// the snapshot (its full path with ".aux.xml" appended) that keeps what the
// snapshot itself cannot, the debugger's visible breakpoints.
//
// <SnapshotAuxiliary>
//     <ProducerName/> <ProducerVersion/> <ProducerCommit/> <Model/>
//     <Breakpoints>
//         <Breakpoint> type address address_mask ram rom condition comment
//                      locus_path locus_line snippet enabled one_shot
//                      hit_count_mode </Breakpoint> ...
//     </Breakpoints>
// </SnapshotAuxiliary>
//
// Nothing is kept here between calls: each operation takes the document or
// the path and the machine it works on. The caller keeps the machine still
// meanwhile.

#include <cstdint>
#include <filesystem>

#include "core/foundations/status.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

class Machine;

namespace SnapshotAuxiliary {

// Side files above this size are refused (32 MiB).
inline constexpr uint64_t kMaxFileSize = 33554432;

// Fills an empty document with the producer, the machine's model and one
// "Breakpoint" per visible breakpoint, in the machine's id order.
void Save(tinyxml2::XMLDocument& document, const Machine& machine);

// Logs the producer elements and adds the breakpoints of the document's
// "SnapshotAuxiliary" root to the machine. Removes nothing; "Model" is not
// looked at, so a file written for another model applies all the same.
void Load(const tinyxml2::XMLDocument& document, Machine& machine);

// Builds one breakpoint from a "Breakpoint" element and adds it when it
// passes validation and the machine takes it. Answers whether it was added.
bool ReadBreakpoint(const tinyxml2::XMLElement& element, Machine& machine);

// Writes the document for the machine to the path (CR LF line ends).
// Results: ok or error_saving_file.
Status SaveToFile(const std::filesystem::path& path, const Machine& machine);

// Reads the side file and replaces the machine's visible breakpoints by the
// document's (hidden ones stay). Results: ok; not_found, too_big or
// incomplete when the file cannot be read whole; malformed when it is not
// XML or has no "SnapshotAuxiliary" root holding a "Breakpoints" element.
// The machine is untouched on every failure.
Status LoadFromFile(const std::filesystem::path& path, Machine& machine);

}  // namespace SnapshotAuxiliary
