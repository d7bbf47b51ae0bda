/*
 * Climbs the parent chain from the window itself to the nearest owner.
 */
#include "tool_window_owner.h"

#include <wx/window.h>

ToolWindowOwner* ToolWindowOwnerOf(wxWindow* window) {
  for (wxWindow* at = window; at != nullptr; at = at->GetParent()) {
    if (auto* owner = dynamic_cast<ToolWindowOwner*>(at)) return owner;
  }
  return nullptr;
}
