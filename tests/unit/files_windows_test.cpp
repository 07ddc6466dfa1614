// The file services on Windows where the world is not kind: odd entries, names
// in another case, attributes the user set, files other programs hold.
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pc/disk.h"
#include "pc/files.h"
#include "pc/machine.h"
#include "pc/program_name.h"
#include "pc/scripted_machine.h"
#include "pc/stop.h"
#include "pc/win32_errors.h"
#include "pc/windows_text.h"
#include "soundcfg/soundcfg.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadText;
using testing_support::TempDir;
using testing_support::WriteText;

// Each body runs on a scripted machine of its own, so a runtime error inside it comes back as a
// number instead of ending the test program. The tests expect 0 when the body finishes, and the
// DOS error code, such as 5 or 101, when a file service stops it.
int RunProgram(const std::function<void()>& body) {
  pc::ScriptedMachine pc;
  return pc.Run(body);
}

// Writes "SPEAKER" into QM.CFG. The tests put another text there first, such as "OFF", so that a
// file left alone and a file rewritten can be told apart.
int StoreSpeaker() {
  return RunProgram([] { soundcfg::WriteSoundSetting(soundcfg::kSpeaker); });
}

// Sorted, because a directory iterator promises no order. Each name is followed by a space: a
// folder with nothing but the settings file gives "QM.CFG ", and a temporary file left behind
// would lengthen the string.
std::string Listing(const fs::path& folder = ".") {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string all;
  for (const auto& name : names) all += name + " ";
  return all;
}

// --- What a Win32 error is to a DOS program --------------------------------

TEST(DosErrorFromWin32, CodesTwoToFiveAreDossOwnAndTheRestAccessDenied) {
  // Several Win32 errors share one DOS code, as the sharing, lock and write-protect errors all
  // give 5. The two disk-full errors give 101, outside the range from two to five.
  const std::pair<DWORD, int> cases[] = {
      {ERROR_FILE_NOT_FOUND, 2},       {ERROR_PATH_NOT_FOUND, 3},      {ERROR_INVALID_NAME, 3},
      {ERROR_BAD_PATHNAME, 3},         {ERROR_FILENAME_EXCED_RANGE, 3}, {ERROR_DIRECTORY, 3},
      {ERROR_CANT_RESOLVE_FILENAME, 3}, {ERROR_TOO_MANY_OPEN_FILES, 4}, {ERROR_ACCESS_DENIED, 5},
      {ERROR_SHARING_VIOLATION, 5},    {ERROR_LOCK_VIOLATION, 5},      {ERROR_WRITE_PROTECT, 5},
      {ERROR_DISK_FULL, 101},          {ERROR_HANDLE_DISK_FULL, 101},  {ERROR_NOT_READY, 5}};
  for (auto [error, code] : cases) EXPECT_EQ(pc::DosErrorFromWin32(error), code) << error;
}

// --- Which entry a name in another case stands for -------------------------

// Whether this folder holds names that differ only in case apart (Wine's on a
// Unix file system, or one made case-sensitive): on plain NTFS they are one.
bool KeepsCasesApart() {
  WriteText("case", "");
  const bool apart = !fs::exists("CASE");
  // The probe must go, or it would stand as one more entry in the folder under test.
  fs::remove("case");
  return apart;
}

// One folder to set up and the spelling ResolveName must give back for the name wanted.
struct LookupCase {
  const char* name;
  std::vector<std::pair<const char*, char>> entries;  // in the order made: 'f' file, 'd' folder
  const char* wanted;
  const char* found;
};

class ResolveName : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ResolveName, DoesNotDependOnTheOrderOfTheDirectory) {
  TempDir dir;
  // Where case does not matter, the second name would meet the first entry instead of making its
  // own, so the folder could not be set up. Cases with a single entry run on either kind.
  if (GetParam().entries.size() > 1 && !KeepsCasesApart()) GTEST_SKIP() << "this folder matches names in any case";
  for (auto [entry, kind] : GetParam().entries) {
    if (kind == 'd') fs::create_directory(entry);
    if (kind == 'f') WriteText(entry, entry);
  }
  EXPECT_EQ(pc::ResolveName(GetParam().wanted), GetParam().found);
}

// The cases fix the order of choice. An exact match wins, even a folder over a file; then a file
// beats a folder, whichever was made first; then byte order decides, so "KVX.SCR" comes before
// "Kvx.scr" because 'V' (0x56) is below 'v' (0x76). A name that nothing matches comes back as it
// was asked for.
INSTANTIATE_TEST_SUITE_P(
    Entries, ResolveName,
    ::testing::Values(
        LookupCase{"onlyOneInAnotherCase", {{"KVX.SCR", 'f'}}, "kvx.scr", "KVX.SCR"},
        LookupCase{"exactFolderBeforeFile", {{"kvx.scr", 'd'}, {"KVX.SCR", 'f'}}, "kvx.scr", "kvx.scr"},
        LookupCase{"fileBeforeFolder", {{"KVX.SCR", 'f'}, {"kVx.scr", 'd'}}, "kvx.scr", "KVX.SCR"},
        LookupCase{"fileAfterFolder", {{"kVx.scr", 'd'}, {"KVX.SCR", 'f'}}, "kvx.scr", "KVX.SCR"},
        LookupCase{"twoFilesUpperLast", {{"Kvx.scr", 'f'}, {"KVX.SCR", 'f'}}, "kvx.scr", "KVX.SCR"},
        LookupCase{"twoFoldersFirstInByteOrder", {{"kvX.scr", 'd'}, {"KvX.scr", 'd'}}, "kvx.scr", "KvX.scr"},
        LookupCase{"nothingMatches", {{"other", 'f'}}, "kvx.scr", "kvx.scr"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- What may be opened as a file -----------------------------------------

struct NamedCase {
  const char* name;
  std::function<void()> make;  // makes what is met as "Pal.Clr"
  const char* opened;          // the name opened
  // Expected both as the result of Run and as the number in the console's report.
  int code;
  const char* line;  // on standard error, behind the program's name
};

class FailedFileNamed : public ::testing::TestWithParam<NamedCase> {};

TEST_P(FailedFileNamed, OnStandardErrorBesideTheReport) {
  TempDir dir;
  GetParam().make();
  // The capture has to begin before Run, which is where the line is written, and end before the
  // checks.
  testing::internal::CaptureStderr();
  pc::ScriptedMachine pc;
  // The full 768 bytes are asked for, so the file holding the single byte "x" runs out in
  // ReadExactly and gives 100.
  std::array<uint8_t, 768> palette{};
  int code = pc.Run([&] {
    pc::File file = pc::OpenForReading(GetParam().opened);
    pc::ReadExactly(file, palette);
  });
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, GetParam().code);
  // The report shows three digits: 5 becomes "Runtime error 005 at ", while 100 stays as it is.
  // Two zeros are enough for padding because no case has a code from 10 to 99. Searching with
  // rfind from position 0 makes this a test of the beginning only.
  EXPECT_EQ(pc.console.rfind("Runtime error " + std::string(GetParam().code < 10 ? "00" : "") +
                             std::to_string(GetParam().code) + " at ", 0), 0u) << pc.console;
  EXPECT_EQ(err, std::string(pc::ProgramName()) + ": " + GetParam().line + "\n");
}

// An entry that exists is named as the folder spells it: "pal.clr" is opened, but the line says
// "Pal.Clr". A missing one keeps the spelling asked for. NUL needs nothing made, since Windows
// knows that name in every folder.
INSTANTIATE_TEST_SUITE_P(
    Faults, FailedFileNamed,
    ::testing::Values(NamedCase{"missing", [] {}, "pal.clr", 2, "pal.clr: file not found"},
                      NamedCase{"short", [] { WriteText("Pal.Clr", "x"); }, "pal.clr", 100,
                                "Pal.Clr: shorter than the bytes read from it"},
                      NamedCase{"folder", [] { fs::create_directory("PAL.CLR"); }, "pal.clr", 5,
                                "PAL.CLR: not a regular file"},
                      NamedCase{"device", [] {}, "NUL", 5, "NUL: not a regular file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OddEntry, AFolderNamedQmCfgIsRefusedAsAccessDenied) {
  TempDir dir;
  fs::create_directory("QM.CFG");
  EXPECT_EQ(RunProgram([] {
              // A value no setting here uses, so that a refused read which still touched the state
              // would show. The state outlives the run and can be checked after it.
              soundcfg::state.soundDevice = 1234;
              soundcfg::ReadSoundSetting();
            }),
            5);
  EXPECT_EQ(soundcfg::state.soundDevice, 1234);
  EXPECT_EQ(StoreSpeaker(), 5);
  EXPECT_TRUE(fs::is_directory("QM.CFG")) << "the entry is left as it was";
}

// --- Replacing QM.CFG -------------------------------------------------------

TEST(ReplaceConfig, KeepsTheAttributesOfTheOldFileAndLeavesNothingBeside) {
  for (DWORD attributes : {DWORD{FILE_ATTRIBUTE_NORMAL}, DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_ARCHIVE}}) {
    TempDir dir;
    WriteText("QM.CFG", "OFF");
    SetFileAttributesW(L"QM.CFG", attributes);
    // Read back rather than taken from the loop, so the comparison rests on what the file system
    // really kept. Only the hidden bit is compared.
    const DWORD before = GetFileAttributesW(L"QM.CFG");
    EXPECT_EQ(StoreSpeaker(), 0);
    EXPECT_EQ(ReadText("QM.CFG"), "SPEAKER");
    EXPECT_EQ(GetFileAttributesW(L"QM.CFG") & FILE_ATTRIBUTE_HIDDEN, before & FILE_ATTRIBUTE_HIDDEN) << attributes;
    EXPECT_EQ(Listing(), "QM.CFG ");
  }
  // Now without an old file, so there are no attributes to carry over.
  TempDir dir;
  EXPECT_EQ(StoreSpeaker(), 0);
  EXPECT_EQ(GetFileAttributesW(L"QM.CFG") & FILE_ATTRIBUTE_HIDDEN, 0u) << "a new file is not hidden as its temporary was";
  EXPECT_EQ(Listing(), "QM.CFG ");
}

TEST(ReplaceConfig, ReplacesTheOneOfThatNameInAnotherCase) {
  TempDir dir;
  WriteText("qm.cfg", "OFF");
  EXPECT_EQ(StoreSpeaker(), 0);
  EXPECT_EQ(ReadText("qm.cfg"), "SPEAKER");
  // A second file under the upper-case name would give "QM.CFG qm.cfg " here, and a renamed one
  // "QM.CFG ".
  EXPECT_EQ(Listing(), "qm.cfg ");
}

struct HeldCase {
  const char* name;
  DWORD readOnly;  // the attribute set on the old file, or 0
  DWORD share;     // another program holds the file open, sharing this; ~0: not open
  // The words expected after the file name; null stands for access denied with the system's own
  // text, which is looked up at run time because it differs between systems.
  const char* said;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; otherwise it
// would dump the struct's bytes.
void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.name; }

class HeldConfig : public ::testing::TestWithParam<HeldCase> {};

TEST_P(HeldConfig, IsLeftAsItWasWithAccessDenied) {
  TempDir dir;
  WriteText("QM.CFG", "OFF");
  if (GetParam().readOnly) SetFileAttributesW(L"QM.CFG", GetParam().readOnly);
  HANDLE other = INVALID_HANDLE_VALUE;
  // Zero cannot mean "not open", because it is a real share mode, the one that shares nothing.
  if (GetParam().share != ~DWORD{0}) {
    // Held open across the store. FILE_SHARE_READ lets others read the file but neither write nor
    // delete it.
    other = CreateFileW(L"QM.CFG", GENERIC_READ, GetParam().share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
  }
  testing::internal::CaptureStderr();
  const int code = StoreSpeaker();
  const std::string err = testing::internal::GetCapturedStderr();
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  EXPECT_EQ(code, 5);
  const std::string said =
      GetParam().said ? GetParam().said : "access denied (" + pc::windows::SystemWords(ERROR_SHARING_VIOLATION) + ")";
  EXPECT_EQ(err, std::string(pc::ProgramName()) + ": QM.CFG: " + said + "\n");
  // A read-only file resists deletion on Windows, so the attribute is cleared before the folder's
  // end.
  SetFileAttributesW(L"QM.CFG", FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadText("QM.CFG"), "OFF");
  EXPECT_EQ(Listing(), "QM.CFG ");
}

INSTANTIATE_TEST_SUITE_P(
    Holders, HeldConfig,
    ::testing::Values(HeldCase{"readOnlyAttribute", FILE_ATTRIBUTE_READONLY, ~DWORD{0}, "read-only"},
                      HeldCase{"openWithoutSharingWrites", 0, FILE_SHARE_READ, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplaceConfig, ALinkStaysALinkAndItsTargetIsReplaced) {
  TempDir dir;
  fs::create_directory("sub");
  WriteText("sub/real.cfg", "OFF");
  std::error_code error;
  // Windows may refuse to make a link without a privilege, hence the error code and the skip
  // instead of an exception.
  fs::create_symlink("sub/real.cfg", "QM.CFG", error);
  if (error) GTEST_SKIP() << "no symbolic link may be made here: " << error.message();
  EXPECT_EQ(StoreSpeaker(), 0);
  // Moving a new file over the name QM.CFG would replace the link itself and leave the target at
  // "OFF"; this check and the next tell the two apart.
  EXPECT_TRUE(fs::is_symlink("QM.CFG"));
  EXPECT_EQ(ReadText("sub/real.cfg"), "SPEAKER");
  EXPECT_EQ(Listing("sub"), "real.cfg ");
}

// The machine's disk, failing its writes as a full one does.
struct FullDisk : pc::Disk {
  // The comma sets errno first and then yields -1, the way a POSIX write reports failure. Only
  // Write is overridden, so the other disk operations stay those of pc::Disk.
  ssize_t Write(int, const void*, size_t) override { return errno = ENOSPC, -1; }
};

TEST(ReplaceConfig, AFullDiskLeavesTheOldFileAndNothingBeside) {
  TempDir dir;
  WriteText("QM.CFG", "SOUNDBLASTER");
  EXPECT_EQ(RunProgram([] {
              FullDisk disk;
              // Put in place inside the body, just before the store. ENOSPC must end as 101, the
              // same code that ERROR_DISK_FULL gets.
              pc::machine.disk = &disk;
              soundcfg::WriteSoundSetting(soundcfg::kSpeaker);
            }),
            101);
  EXPECT_EQ(ReadText("QM.CFG"), "SOUNDBLASTER");
  EXPECT_EQ(Listing(), "QM.CFG ");
}

// --- A folder where files may not be made ----------------------------------

// Denies this user the making of files in the current folder. Whether it took:
// Wine keeps Unix's permissions, which root passes.
bool DenyNewFilesHere() {
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // Windows goes through the entries in order, so the deny entry has to come before the one that
  // allows everything. Only the allow entry is inherited by files and folders inside, which keeps
  // QM.CFG itself writable.
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(D;;0x2;;;WD)(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return false;
  }
  BOOL present = FALSE, defaulted = FALSE;
  // The list returned points into the descriptor and is no copy, so the descriptor may be freed
  // only after the list has been applied.
  GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted);
  SetNamedSecurityInfoW(const_cast<wchar_t*>(L"."), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl,
                        nullptr);
  LocalFree(descriptor);
  // Making a file is the real test of whether the denial took. Delete-on-close removes the probe
  // again where it could be made.
  HANDLE probe = CreateFileW(L"probe", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return true;
  CloseHandle(probe);
  return false;
}

TEST(LockedFolder, AWritableFileIsRewrittenInPlace) {
  // One old text is longer than "SPEAKER" and one is shorter. Writing seven bytes over
  // "SOUNDBLASTER" without cutting the file would leave "SPEAKERASTER".
  for (const char* old : {"SOUNDBLASTER", "OFF"}) {
    TempDir dir;
    // Has to come before the denial, after which the file could no longer be made.
    WriteText("QM.CFG", old);
    if (!DenyNewFilesHere()) GTEST_SKIP() << "this user may make files in any folder here (root under Wine)";
    EXPECT_EQ(StoreSpeaker(), 0) << old;
    EXPECT_EQ(ReadText("QM.CFG"), "SPEAKER") << old;
    EXPECT_EQ(Listing(), "QM.CFG ") << old;
  }
}

}  // namespace
