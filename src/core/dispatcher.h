#pragma once
// The one handler of the page's native commands: 30 names, each with its argument
// reading, its body and its run kind.
#include <string_view>
#include <vector>

#include "core/desktop.h"
#include "shell/shell.h"

namespace plumquill::core {

// Dispatcher: at once, on the thread that received the call. Storage: in call order on
// the storage thread, so a large store never holds up the event loop. Task: on a thread
// of its own.
enum class RunKind { Dispatcher, Storage, Task };

struct CommandInfo {
  std::string_view name;
  RunKind run;
};

// The command names in table order, with their run kinds.
std::vector<CommandInfo> command_names();

// True when the call named one of the commands: it has then been answered, or handed
// to a task that will answer it. False leaves the call unanswered for the shell to refuse.
bool dispatch_command(Desktop& desktop, shell::App& app, shell::CommandCall call);

}  // namespace plumquill::core
