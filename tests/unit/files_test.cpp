// The file services where the world is not kind: odd entries, odd names,
// attributes the user set, folders that may not be written, signals.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <cctype>
#include <cstring>
#include <thread>
#include <type_traits>

#include "pc/disk.h"
#include "pc/files.h"
#include "pc/machine.h"
#include "pc/scripted_machine.h"
#include "pc/stop.h"
#include "soundcfg/soundcfg.h"
#include "support/temp_dir.h"

// Faults for the flush and the cut of a rewrite in place, which the machine's
// disk does not serve. These definitions take the place of the C library's in
// the whole test binary; they go through to the kernel unless a test in a
// child process lists faults for them.
namespace {
std::vector<int> fsyncFaults, ftruncateFaults;
size_t fsyncCalls, ftruncateCalls;

int NextFault(const std::vector<int>& faults, size_t& calls) { return calls < faults.size() ? faults[calls++] : 0; }
}  // namespace

extern "C" int fsync(int fd) {
  if (int fault = NextFault(fsyncFaults, fsyncCalls)) return errno = fault, -1;
  return static_cast<int>(syscall(SYS_fsync, fd));
}

extern "C" int ftruncate(int fd, off_t length) noexcept {
  if (int fault = NextFault(ftruncateFaults, ftruncateCalls)) return errno = fault, -1;
  return static_cast<int>(syscall(SYS_ftruncate, fd, length));
}

namespace {

namespace fs = std::filesystem;
using testing_support::ReadText;
using testing_support::TempDir;
using testing_support::WriteText;

constexpr uid_t kNobody = 65534;

int RunProgram(const std::function<void()>& body) {
  pc::ScriptedMachine pc;
  return pc.Run(body);
}

int StoreSpeaker() {
  return RunProgram([] { soundcfg::WriteSoundSetting(soundcfg::kSpeaker); });
}

std::string Listing(const fs::path& folder = ".") {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  std::string all;
  for (const auto& name : names) all += name + " ";
  return all;
}

// --- Which entry a name in another case stands for -------------------------

struct LookupCase {
  const char* name;
  std::vector<std::pair<const char*, char>> entries;  // in the order made: 'f' file, 'd' folder, 'l' link to the file
  const char* wanted;
  const char* found;
};

class ResolveName : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ResolveName, DoesNotDependOnTheOrderOfTheDirectory) {
  TempDir dir;
  for (auto [entry, kind] : GetParam().entries) {
    if (kind == 'd') fs::create_directory(entry);
    if (kind == 'f') WriteText(entry, entry);
    if (kind == 'l') fs::create_symlink(GetParam().entries.front().first, entry);
  }
  EXPECT_EQ(pc::ResolveName(GetParam().wanted), GetParam().found);
}

// Each pair of rows makes the same entries in both orders: one of them is the
// order a directory lists them in.
INSTANTIATE_TEST_SUITE_P(
    Entries, ResolveName,
    ::testing::Values(
        LookupCase{"exactFolderBeforeFile", {{"kvx.scr", 'd'}, {"KVX.SCR", 'f'}}, "kvx.scr", "kvx.scr"},
        LookupCase{"exactFolderAfterFile", {{"KVX.SCR", 'f'}, {"kvx.scr", 'd'}}, "kvx.scr", "kvx.scr"},
        LookupCase{"fileBeforeFolder", {{"KVX.SCR", 'f'}, {"kVx.scr", 'd'}}, "kvx.scr", "KVX.SCR"},
        LookupCase{"fileAfterFolder", {{"kVx.scr", 'd'}, {"KVX.SCR", 'f'}}, "kvx.scr", "KVX.SCR"},
        LookupCase{"twoFilesUpperFirst", {{"KVX.SCR", 'f'}, {"Kvx.scr", 'f'}}, "kvx.scr", "KVX.SCR"},
        LookupCase{"twoFilesUpperLast", {{"Kvx.scr", 'f'}, {"KVX.SCR", 'f'}}, "kvx.scr", "KVX.SCR"},
        LookupCase{"twoFoldersFirstInByteOrder", {{"kvX.scr", 'd'}, {"KvX.scr", 'd'}}, "kvx.scr", "KvX.scr"},
        LookupCase{"linkToAFileCountsAsAFile", {{"kvX.scr", 'f'}, {"KVX.SCr", 'l'}, {"KVX.SCR", 'd'}}, "kvx.scr",
                   "KVX.SCr"},
        LookupCase{"nothingMatches", {{"other", 'f'}}, "kvx.scr", "kvx.scr"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- What may be opened as a file -----------------------------------------

struct OddEntryCase {
  const char* name;
  std::function<void()> make;  // makes QM.CFG
};

class OddEntry : public ::testing::TestWithParam<OddEntryCase> {};

// A FIFO would hold open() until a writer comes, and then read() until it goes.
// This writer comes whenever a reader does, so the fault shows as a wrong
// result rather than a hang.
struct FifoWriter {
  std::thread thread;
  explicit FifoWriter(const char* name) {
    thread = std::thread([name = std::string(name)] {
      int fd = open(name.c_str(), O_WRONLY);
      if (fd >= 0) {
        [[maybe_unused]] ssize_t ignored = write(fd, "SPEAKER", 7);
        close(fd);
      }
    });
  }
  ~FifoWriter() {
    // Lets a writer still waiting for a reader go.
    int reader = open("QM.CFG", O_RDONLY | O_NONBLOCK);
    thread.join();
    if (reader >= 0) close(reader);
  }
};

TEST_P(OddEntry, IsRefusedAsAccessDeniedWithoutWaiting) {
  TempDir dir;
  signal(SIGPIPE, SIG_IGN);
  GetParam().make();
  std::optional<FifoWriter> writer;
  if (fs::is_fifo("QM.CFG")) writer.emplace("QM.CFG");
  EXPECT_EQ(RunProgram([] {
              soundcfg::state.soundDevice = 1234;
              soundcfg::ReadSoundSetting();
            }),
            5);
  EXPECT_EQ(soundcfg::state.soundDevice, 1234);
  EXPECT_EQ(StoreSpeaker(), 5);
  EXPECT_FALSE(fs::is_regular_file(fs::symlink_status("QM.CFG"))) << "the entry is left as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OddEntry,
    ::testing::Values(OddEntryCase{"folder", [] { fs::create_directory("QM.CFG"); }},
                      OddEntryCase{"fifo", [] { mkfifo("QM.CFG", 0644); }},
                      OddEntryCase{"characterDevice", [] { fs::create_symlink("/dev/null", "QM.CFG"); }},
                      OddEntryCase{"linkToAFolder", [] {
                        fs::create_directory("sub");
                        fs::create_symlink("sub", "QM.CFG");
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A signal during a read is a break -------------------------------------

void NoteSignal(int) {}

TEST(InterruptedRead, IsABreakNotAnError) {
  struct sigaction action {}, previous{};
  action.sa_handler = NoteSignal;  // no SA_RESTART: the read returns EINTR, as under the programs' handlers
  sigaction(SIGUSR1, &action, &previous);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  pc::File file;
  file.fd = ends[0];
  file.name = file.path = "slow";

  std::atomic<bool> done = false;
  pthread_t reader = pthread_self();
  std::thread signaller([&] {
    // Signals until the read gives up; long after it should have, data and the
    // end of the file come, so a read that swallows the signals ends as well.
    for (int sent = 0; !done; ++sent) {
      pthread_kill(reader, SIGUSR1);
      if (sent == 5000) close(ends[1]);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::array<uint8_t, 64> bytes{};
  int code = RunProgram([&] { pc::ReadExactly(file, bytes); });
  done = true;
  signaller.join();
  sigaction(SIGUSR1, &previous, nullptr);
  if (fcntl(ends[1], F_GETFD) != -1) close(ends[1]);
  EXPECT_EQ(code, pc::kExitBreak);
}

// --- Replacing QM.CFG keeps what the user set on it ----------------------

TEST(ReplaceConfig, KeepsTheModeOfTheOldFile) {
  mode_t previousMask = umask(022);
  for (mode_t mode : {0600, 0664, 0640, 0604}) {
    TempDir dir;
    WriteText("QM.CFG", "OFF");
    chmod("QM.CFG", mode);
    EXPECT_EQ(StoreSpeaker(), 0);
    struct stat st;
    ASSERT_EQ(stat("QM.CFG", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(ReadText("QM.CFG"), "SPEAKER");
  }
  TempDir dir;
  EXPECT_EQ(StoreSpeaker(), 0);
  struct stat st;
  ASSERT_EQ(stat("QM.CFG", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u) << "a new file takes the umask";
  umask(previousMask);
}

TEST(ReplaceConfig, KeepsTheOwnerAndGroupOfTheOldFile) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
  TempDir dir;
  WriteText("QM.CFG", "OFF");
  ASSERT_EQ(chown("QM.CFG", 4321, 4322), 0);
  EXPECT_EQ(StoreSpeaker(), 0);
  struct stat st;
  ASSERT_EQ(stat("QM.CFG", &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
}

struct LinkCase {
  const char* name;
  const char* link;    // what QM.CFG points at
  const char* target;  // the file that must hold the keyword afterwards
  bool targetExists;
};

class ReplaceLinkedConfig : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ReplaceLinkedConfig, ReplacesTheTargetAndKeepsTheLink) {
  TempDir dir;
  fs::create_directories("sub/deeper");
  fs::create_symlink("deeper/real.cfg", "sub/chain");
  if (GetParam().targetExists) WriteText(GetParam().target, "OFF");
  std::string link = GetParam().link;
  if (link.front() == '+') link = (dir.path() / link.substr(1)).string();  // an absolute link
  fs::create_symlink(link, "QM.CFG");

  EXPECT_EQ(StoreSpeaker(), 0);
  EXPECT_TRUE(fs::is_symlink("QM.CFG"));
  EXPECT_EQ(fs::read_symlink("QM.CFG"), link);
  EXPECT_EQ(ReadText(GetParam().target), "SPEAKER");
  // Nothing written on the way is left in either folder.
  EXPECT_EQ(Listing(), "QM.CFG sub ");
  EXPECT_EQ(Listing("sub/deeper"), "real.cfg ");
}

INSTANTIATE_TEST_SUITE_P(Links, ReplaceLinkedConfig,
                         ::testing::Values(LinkCase{"relative", "sub/deeper/real.cfg", "sub/deeper/real.cfg", true},
                                           LinkCase{"absolute", "+sub/deeper/real.cfg", "sub/deeper/real.cfg", true},
                                           LinkCase{"chainOfTwo", "sub/chain", "sub/deeper/real.cfg", true},
                                           LinkCase{"dangling", "sub/deeper/real.cfg", "sub/deeper/real.cfg", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs the body as a user who is not root, in a child process: root may write
// any folder. The child's exit code, or -1 when it could not be set up.
int RunAsNobody(const std::function<int()>& body, gid_t alsoInGroup = kNobody) {
  pid_t child = fork();
  if (child == 0) {
    const gid_t groups[] = {kNobody, alsoInGroup};
    if (setgroups(2, groups) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(200);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// --- A link another user planted -------------------------------------------

constexpr uid_t kRoot = 0;
constexpr uid_t kSomeoneElse = 4321;

struct PlantedLinkCase {
  const char* name;
  bool asNobody;       // who stores the choice: root, or a user who is not
  uid_t linkOwner;     // QM.CFG -> chain
  uid_t chainOwner;    // chain -> real.cfg
  int code;
};

void PrintTo(const PlantedLinkCase& c, std::ostream* out) { *out << c.name; }

class PlantedLink : public ::testing::TestWithParam<PlantedLinkCase> {};

// The kernel's protected_symlinks rule, for every link on the way: one is
// followed only when it is the writer's own or root's.
TEST_P(PlantedLink, IsFollowedOnlyWhenItIsTheWritersOrRoots) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a link away";
  const PlantedLinkCase& c = GetParam();
  TempDir dir;
  chmod(".", 0777);
  WriteText("real.cfg", "OFF");
  ASSERT_EQ(chown("real.cfg", kNobody, kNobody), 0);
  fs::create_symlink("real.cfg", "chain");
  fs::create_symlink("chain", "QM.CFG");
  ASSERT_EQ(lchown("chain", c.chainOwner, c.chainOwner), 0);
  ASSERT_EQ(lchown("QM.CFG", c.linkOwner, c.linkOwner), 0);

  testing::internal::CaptureStderr();
  int code = c.asNobody ? RunAsNobody(StoreSpeaker) : StoreSpeaker();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, c.code);
  EXPECT_EQ(ReadText("real.cfg"), c.code ? "OFF" : "SPEAKER");
  EXPECT_EQ(fs::read_symlink("QM.CFG"), "chain") << "the link stays";
  EXPECT_EQ(Listing(), "QM.CFG chain real.cfg ");
  EXPECT_EQ(err, c.code ? std::string(program_invocation_short_name) + ": QM.CFG: a link of another user\n" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Owners, PlantedLink,
    ::testing::Values(PlantedLinkCase{"rootFollowsRootsOwn", false, kRoot, kRoot, 0},
                      PlantedLinkCase{"rootRefusesAnotherUsers", false, kSomeoneElse, kRoot, 5},
                      PlantedLinkCase{"rootRefusesOneOnTheWay", false, kRoot, kSomeoneElse, 5},
                      PlantedLinkCase{"aUserFollowsOwnAndRoots", true, kNobody, kRoot, 0},
                      PlantedLinkCase{"aUserRefusesAnotherUsers", true, kSomeoneElse, kNobody, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplaceConfig, ALoopOfLinksIsPathNotFound) {
  TempDir dir;
  fs::create_symlink("B.CFG", "QM.CFG");
  fs::create_symlink("QM.CFG", "B.CFG");
  EXPECT_EQ(StoreSpeaker(), 3);
  EXPECT_TRUE(fs::is_symlink("QM.CFG"));
}


// --- A folder that may not be written ------------------------------------

// What the calls that rewrite a file in place meet, call by call: 0 lets a
// call through, an errno fails it, kShortWrite writes only its first two bytes.
// A call past the end of its list goes through.
constexpr int kShortWrite = -1;

struct Faults {
  std::vector<int> write, fsync, ftruncate;
};

// The machine's disk, with its writes' faults.
struct ScriptedWrites : pc::Disk {
  explicit ScriptedWrites(std::vector<int> faults) : faults(std::move(faults)) {}
  ssize_t Write(int fd, const void* data, size_t size) override {
    int fault = NextFault(faults, calls);
    if (fault > 0) return errno = fault, -1;
    return write(fd, data, fault < 0 ? std::min<size_t>(size, 2) : size);
  }
  std::vector<int> faults;
  size_t calls = 0;
};

struct LockedFolderCase {
  const char* name;
  const char* old;
  mode_t fileMode;
  Faults faults;
  int code;
  std::string after;  // the file's bytes
  uint16_t readAs;    // the device the splash programs take from it
  const char* said;   // the last line on standard error, behind the program's name; null: none
};

void PrintTo(const LockedFolderCase& c, std::ostream* out) { *out << c.name; }

class LockedFolder : public ::testing::TestWithParam<LockedFolderCase> {};

void InjectFaults(const Faults& faults) {
  fsyncFaults = faults.fsync;
  ftruncateFaults = faults.ftruncate;
  fsyncCalls = ftruncateCalls = 0;
}

TEST_P(LockedFolder, AWritableFileIsRewrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand the folder to another user";
  const LockedFolderCase& c = GetParam();
  TempDir dir;
  WriteText("QM.CFG", c.old);
  ASSERT_EQ(chown(".", kNobody, kNobody), 0);
  ASSERT_EQ(chown("QM.CFG", kNobody, kNobody), 0);
  chmod("QM.CFG", c.fileMode);
  chmod(".", 0555);
  struct stat before;
  stat("QM.CFG", &before);

  testing::internal::CaptureStderr();
  int code = RunAsNobody([&] {
    return RunProgram([&] {
      ScriptedWrites writes(c.faults.write);
      pc::machine.disk = &writes;
      InjectFaults(c.faults);
      soundcfg::WriteSoundSetting(soundcfg::kSpeaker);
    });
  });
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(code, 200) << "could not become nobody";
  EXPECT_EQ(code, c.code);
  EXPECT_EQ(ReadText("QM.CFG"), c.after);
  EXPECT_EQ(RunProgram([] {
              soundcfg::state.soundDevice = 1234;
              soundcfg::ReadSoundSetting();
            }),
            0);
  EXPECT_EQ(soundcfg::state.soundDevice, c.readAs);
  const std::string prefix = std::string(program_invocation_short_name) + ": ";
  EXPECT_EQ(err, c.said ? prefix + c.said + "\n" : "");
  struct stat after;
  stat("QM.CFG", &after);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(Listing(), "QM.CFG ");
}

// The old file longer than the new text: its tail stays behind a Ctrl-Z until it is cut.
const std::string kSpeakerOverSoundBlaster = std::string("SPEAKER\x1A") + "STER";
constexpr uint16_t kBlaster = soundcfg::kDeviceSoundBlaster, kSpeaker = soundcfg::kDeviceSpeaker;

INSTANTIATE_TEST_SUITE_P(
    Cases, LockedFolder,
    ::testing::Values(
        LockedFolderCase{"longerOldFileIsCut", "SOUNDBLASTER", 0644, {}, 0, "SPEAKER", kSpeaker, nullptr},
        LockedFolderCase{"shorterOldFileGrows", "OFF", 0600, {}, 0, "SPEAKER", kSpeaker, nullptr},
        LockedFolderCase{"fullDiskKeepsTheOldBytes", "SOUNDBLASTER", 0644, {.write = {ENOSPC}}, 101, "SOUNDBLASTER",
                         kBlaster, "QM.CFG: disk full"},
        LockedFolderCase{"readOnlyFileStays", "OFF", 0444, {}, 5, "OFF", 255, "QM.CFG: read-only"},
        // A step that fails before the new text is on the disk: the old bytes are put back.
        LockedFolderCase{"writeCutShortThenFullDisk", "SOUNDBLASTER", 0644, {.write = {kShortWrite, ENOSPC}},
                         101, "SOUNDBLASTER", kBlaster, "QM.CFG: disk full"},
        LockedFolderCase{"flushFailsOnAFullDisk", "SOUNDBLASTER", 0644, {.fsync = {ENOSPC}}, 101,
                         "SOUNDBLASTER", kBlaster, "QM.CFG: disk full"},
        LockedFolderCase{"flushOfAGrownFileFails", "OFF", 0644, {.fsync = {EIO}}, 5, "OFF", 255,
                         "QM.CFG: access denied (Input/output error)"},
        // A step that fails after it: the new text stands, and the line says what was left undone.
        LockedFolderCase{"cutFails", "SOUNDBLASTER", 0644, {.ftruncate = {EIO}}, 0, kSpeakerOverSoundBlaster,
                         kSpeaker, "QM.CFG: stored, but the old contents behind it could not be cut: Input/output error"},
        LockedFolderCase{"flushAfterTheCutFails", "SOUNDBLASTER", 0644, {.fsync = {0, EIO}}, 0, "SPEAKER",
                         kSpeaker, "QM.CFG: stored, but its new length may not be on the disk: Input/output error"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The failed file named for the player at the terminal -----------------

struct NamedCase {
  const char* name;
  std::function<void()> make;  // makes what LoadPicture meets as "Pal.Clr"
  int code;
  const char* line;  // on standard error, behind the program's name
};

// "Runtime error NNN at SSSS:OOOO.", CR, LF.
bool IsReportLine(const std::string& text, int code) {
  char head[32];
  std::snprintf(head, sizeof head, "Runtime error %03d at ", code);
  const std::string_view place = std::string_view(text).substr(std::min(text.size(), std::strlen(head)));
  if (!text.starts_with(head) || place.size() != 12 || !place.ends_with(".\r\n")) return false;
  for (size_t i = 0; i < 9; ++i) {
    if (i == 4 ? place[i] != ':' : !std::isxdigit(static_cast<unsigned char>(place[i])) || std::islower(place[i])) {
      return false;
    }
  }
  return true;
}

class FailedFileNamed : public ::testing::TestWithParam<NamedCase> {};

TEST_P(FailedFileNamed, OnStandardErrorBesideTheReport) {
  TempDir dir;
  GetParam().make();
  testing::internal::CaptureStderr();
  pc::ScriptedMachine pc;
  std::array<uint8_t, 768> palette{};
  int code = pc.Run([&] {
    pc::File file = pc::OpenForReading("pal.clr");
    pc::ReadExactly(file, palette);
  });
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, GetParam().code);
  EXPECT_TRUE(IsReportLine(pc.console, GetParam().code)) << "the report line stays as it is, alone: " << pc.console;
  EXPECT_EQ(err, std::string(program_invocation_short_name) + ": " + GetParam().line + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedFileNamed,
    ::testing::Values(NamedCase{"missing", [] {}, 2, "pal.clr: file not found"},
                      NamedCase{"short", [] { WriteText("Pal.Clr", "x"); }, 100,
                                "Pal.Clr: shorter than the bytes read from it"},
                      NamedCase{"folder", [] { fs::create_directory("PAL.CLR"); }, 5, "PAL.CLR: not a regular file"},
                      NamedCase{"loop", [] { fs::create_symlink("pal.clr", "pal.clr"); }, 3,
                                "pal.clr: path not found"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplaceConfig, AGroupSharedFileKeepsItsGroupWhenAMemberReplacesIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to set up another user and group";
  constexpr gid_t kShared = 4400;
  TempDir dir;
  WriteText("QM.CFG", "OFF");
  ASSERT_EQ(chown("QM.CFG", 4321, kShared), 0);  // someone else's, shared with the group
  chmod("QM.CFG", 0664);
  chmod(".", 0777);
  int code = RunAsNobody(StoreSpeaker, kShared);
  ASSERT_NE(code, 200) << "could not become nobody";
  EXPECT_EQ(code, 0);
  struct stat st;
  ASSERT_EQ(stat("QM.CFG", &st), 0);
  EXPECT_EQ(ReadText("QM.CFG"), "SPEAKER");
  EXPECT_EQ(st.st_uid, kNobody) << "only root gives a file away";
  EXPECT_EQ(st.st_gid, kShared) << "the group can still write it";
  EXPECT_EQ(st.st_mode & 07777, 0664u);
}

// --- The file record itself ----------------------------------------------

static_assert(!std::is_move_assignable_v<pc::File>, "a move over an open file would lose it");

TEST(FileRecord, AMovedCreationIsCommittedOnceAndNotDroppedByAnOldRecord) {
  TempDir dir;
  // Longer than any string kept inside its record, so a string used after it
  // was freed shows under the address sanitizer.
  const std::string name = "a name longer than fifteen characters.cfg";
  EXPECT_EQ(RunProgram([&] {
              pc::File first = pc::CreateFile(name);
              pc::File second(std::move(first));
              const uint8_t off[] = {'O', 'F', 'F'};
              pc::WriteFile(second, off);
              pc::File third(std::move(second));
              pc::CloseFile(third);
            }),
            0);
  EXPECT_EQ(ReadText(name), "OFF");
  EXPECT_EQ(Listing(), name + " ");
}

}  // namespace
