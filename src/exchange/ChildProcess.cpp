/*
 * Starts a program with posix_spawn and waits for its end, keeping a failed start apart from the
 * program's own exit status.
 */
#include "exchange/ChildProcess.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

TChildResult RunProgramAndWait(const std::vector<std::string>& argv) {
  TChildResult result;
  if (argv.empty()) {
    result.Error = ENOENT;
    return result;
  }
  std::vector<char*> args;
  // The pointers borrow the strings of argv, and the list must end in a null pointer.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // no inherited handles but the streams
  pid_t pid = 0;
  const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    result.Error = error;
    return result;
  }
  result.Started = true;
  // A signal can interrupt the wait before the child has ended, so it is repeated.
  while (::waitpid(pid, &result.Status, 0) < 0 && errno == EINTR) {
  }
  return result;
}
