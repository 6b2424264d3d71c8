/*
 * Starts a helper process ahead of its job and keeps it until it is sent work, released or killed.
 * The constructor makes a socket pair, spawns the helper with one end at kDecoderJobFd and keeps
 * the other end. Send passes the request, the name and three descriptors over that socket in one
 * message; Release then gives the process to the caller. FPid above zero means that a child is
 * owned here and must be reaped, so moving and releasing both set the source's to -1.
 */
#include "decoder/WaitingDecoder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace {

// fd moved to a number of at least 10 (so that the helper's fixed numbers never meet it), close
// on exec.
TFd Above(TFd fd) {
  if (!fd.Valid() || fd.Get() >= 10) return fd;
  return TFd(::fcntl(fd.Get(), F_DUPFD_CLOEXEC, 10));
}

// The helper's environment: this one's, with glibc's allocator asked for transparent huge pages
// unless the environment says otherwise: a short-lived process touches all of its decoding
// memory fresh, and with 2 MB pages that takes about half the processor time.
std::vector<std::string> HelperEnvironment() {
  std::vector<std::string> environment;
  std::string tunables = "GLIBC_TUNABLES=glibc.malloc.hugetlb=1";
  for (char** e = environ; *e; ++e) {
    // A setting that already names hugetlb is passed on as it is; another one is kept and
    // extended, so GLIBC_TUNABLES=a=1 becomes GLIBC_TUNABLES=a=1:glibc.malloc.hugetlb=1.
    if (std::strncmp(*e, "GLIBC_TUNABLES=", 15) == 0)
      tunables = std::strstr(*e, "glibc.malloc.hugetlb=") ? std::string(*e)
                                                          : std::string(*e) + ":glibc.malloc.hugetlb=1";
    else
      environment.emplace_back(*e);
  }
  environment.push_back(tunables);
  return environment;
}

}  // namespace

TWaitingDecoder::TWaitingDecoder(const std::string& helper, const std::vector<std::string>& arguments) {
  int sockets[2];
  // SOCK_SEQPACKET keeps message boundaries, so the helper gets the whole job with one receive.
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0)
    throw std::runtime_error(std::strerror(errno));
  FSocket = Above(TFd(sockets[0]));
  const TFd theirs = Above(TFd(sockets[1]));
  if (!FSocket.Valid() || !theirs.Valid()) throw std::runtime_error(std::strerror(errno));

  std::vector<std::string> args = {helper, "--wait"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of args, which must not change or grow until the spawn is done;
  // envp depends on environment in the same way.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = HelperEnvironment();
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The job's numbers hold nothing of this process until the job's descriptors come.
  for (int fd : {kDecoderPictureFd, kDecoderMemoryFd, kDecoderReplyFd})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDONLY, 0);
  // The copy made by dup2 is not close-on-exec, so this end alone of the pair stays open in the
  // helper.
  posix_spawn_file_actions_adddup2(&actions, theirs.Get(), kDecoderJobFd);
  posix_spawn_file_actions_addclosefrom_np(&actions, kDecoderJobFd + 1);
  const int spawned = posix_spawn(&FPid, helper.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (spawned != 0) {
    FPid = -1;
    throw std::runtime_error(std::strerror(spawned));
  }
  // The child is not reaped yet, so its number still belongs to it even if it has already ended. A
  // failure here only leaves FPidFd invalid.
  FPidFd = TFd(int(::syscall(SYS_pidfd_open, FPid, 0)));
}

TWaitingDecoder::TWaitingDecoder(TWaitingDecoder&& other) noexcept
    : FPid(std::exchange(other.FPid, -1)),
      FPidFd(std::move(other.FPidFd)),
      FSocket(std::move(other.FSocket)) {}

TWaitingDecoder& TWaitingDecoder::operator=(TWaitingDecoder&& other) noexcept {
  if (this != &other) {
    End();
    FPid = std::exchange(other.FPid, -1);
    FPidFd = std::move(other.FPidFd);
    FSocket = std::move(other.FSocket);
  }
  return *this;
}

void TWaitingDecoder::End() {
  // The check matters beyond saving work: kill with -1 would signal every process this one may
  // signal, and with 0 its whole process group.
  if (FPid <= 0) return;
  ::kill(FPid, SIGKILL);
  while (::waitpid(FPid, nullptr, 0) < 0 && errno == EINTR) {
  }
  FPid = -1;
}

bool TWaitingDecoder::Alive() const {
  if (FPid <= 0) return false;
  if (!FPidFd.Valid()) return ::kill(FPid, 0) == 0;
  pollfd p{FPidFd.Get(), POLLIN, 0};
  // A pidfd becomes readable when its process ends, so a poll that finds nothing means the helper
  // is still running.
  return ::poll(&p, 1, 0) == 0;
}

bool TWaitingDecoder::Send(const TDecoderRequest& request, const std::string& name,
                           const int (&fds)[3]) const {
  std::string message(reinterpret_cast<const char*>(&request), sizeof request);
  message += name;
  iovec iov{message.data(), message.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)] = {};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof fds);
  std::memcpy(CMSG_DATA(c), fds, sizeof fds);
  ssize_t n;
  // MSG_NOSIGNAL turns a vanished helper into an error return instead of a SIGPIPE that could end
  // this process.
  while ((n = ::sendmsg(FSocket.Get(), &msg, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
  }
  return n == ssize_t(message.size());
}

pid_t TWaitingDecoder::Release(TFd& pidFd) {
  pidFd = std::move(FPidFd);
  FSocket = TFd();
  // With FPid at -1 the destructor neither kills nor reaps the process that the caller now owns.
  return std::exchange(FPid, -1);
}
