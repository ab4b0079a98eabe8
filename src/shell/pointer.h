#pragma once
// The mouse pointer seen system-wide, for following a drag across windows.
#include <memory>

#include "base/result.h"
#include "shell/shell.h"

namespace plumquill::shell {

struct PointerState {
  PhysicalPosition position;  // on the screen, physical pixels
  bool left_button_down = false;
};

class Pointer {
 public:
  virtual ~Pointer() = default;
  // The button and the position, read together.
  virtual Result<PointerState> query() = 0;
};

// A pointer reader for the calling thread alone (its own display connection).
Result<std::unique_ptr<Pointer>> open_pointer();

}  // namespace plumquill::shell
