// The player's operations: states, status codes, the audio output it opens,
// and volumes that reach the playing music.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "music/module_file.h"
#include "music/xmp_player.h"
#include "pc/audio.h"
#include "pc/machine.h"
#include "tests/unit/music_test_modules.h"

namespace {

using namespace music_test;

// An audio output whose blocks the test pulls itself.
struct FakeAudio : pc::AudioOut {
  bool present = true;
  bool opens = true;
  int opened = 0, closed = 0;
  int rate = 0, blockSamples = 0;
  pc::AudioFill fill;

  bool Present() override { return present; }
  bool Open(int r, int block, pc::AudioFill f) override {
    if (!opens) return false;
    opened++;
    rate = r;
    blockSamples = block;
    fill = std::move(f);
    return true;
  }
  void Close() override {
    closed++;
    fill = nullptr;
  }
  bool IsOpen() const { return bool(fill); }

  std::vector<uint8_t> Pull(int blocks) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> block(static_cast<size_t>(blockSamples));
    for (int i = 0; i < blocks; i++) {
      fill(block);
      out.insert(out.end(), block.begin(), block.end());
    }
    return out;
  }
};

size_t OpenFileCount() {
  size_t count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) count++;
    closedir(dir);
  }
  return count;
}

class MusicPlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/music_player_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    saved_ = pc::machine;
    pc::machine.audio = &audio_;
    modwriter::Module m = NotePerPattern(2);
    m.order = {0, 1};
    song_ = modwriter::WriteMod(m);
    Write("song.mod", song_);
  }
  void TearDown() override {
    pc::machine = saved_;
    std::string rm = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(rm.c_str()), 0);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  }
  uint16_t Play(music::XmpMusicPlayer& player, const std::string& name, uint16_t device = 7, uint16_t endMode = 2) {
    uint16_t status = 0xFFFF;
    player.Play(status, device, kRate, 0, endMode, Path(name));
    return status;
  }

  std::string dir_;
  pc::Machine saved_;
  FakeAudio audio_;
  std::vector<uint8_t> song_;
};

TEST_F(MusicPlayerTest, PlayReportsTheOutcomeOfLoading) {
  std::vector<uint8_t> text(3000, 'x');
  Write("empty.mod", {});
  Write("text.mod", text);
  Write("cut.mod", std::vector<uint8_t>(song_.begin(), song_.begin() + 1600));
  Write("cutsamples.mod", std::vector<uint8_t>(song_.begin(), song_.end() - 2));
  mkdir(Path("dir.mod").c_str(), 0755);
  // Larger than the player takes, without writing it: a hole.
  int fd = open(Path("huge.mod").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, off_t(music::kMaxModuleBytes + 1)), 0);
  close(fd);

  struct Case {
    std::string file;
    uint16_t status;
  };
  size_t openFiles = OpenFileCount();
  for (const Case& c : {Case{"song.mod", pc::kMusicPlaying}, Case{"missing.mod", pc::kMusicNoFile},
                        Case{"empty.mod", pc::kMusicNoFile}, Case{"text.mod", pc::kMusicNoFile},
                        Case{"cut.mod", pc::kMusicNoFile}, Case{"cutsamples.mod", pc::kMusicNoFile},
                        Case{"dir.mod", pc::kMusicNoFile}, Case{"huge.mod", pc::kMusicNoMemory}}) {
    music::XmpMusicPlayer player;
    player.Init();
    int opened = audio_.opened;
    EXPECT_EQ(Play(player, c.file), c.status) << c.file;
    bool plays = c.status == pc::kMusicPlaying;
    EXPECT_EQ(player.Playing(), plays) << c.file;
    EXPECT_EQ(audio_.opened - opened, plays ? 1 : 0) << c.file;
    EXPECT_EQ(OpenFileCount(), openFiles) << c.file << ": the module file is closed once read";
  }
}

TEST_F(MusicPlayerTest, OpensTheOutputAtTheMixRateInBlocksOf20ms) {
  struct Case {
    uint16_t mixRate;
    int rate, blockSamples;
  };
  // Rates outside libxmp's 4000..49170 are clamped.
  for (Case c : {Case{10000, 10000, 200}, Case{22050, 22050, 441}, Case{0, 4000, 80}, Case{65535, 49170, 983}}) {
    music::XmpMusicPlayer player;
    player.Init();
    uint16_t status = 0xFFFF;
    player.Play(status, 7, c.mixRate, 0, 2, Path("song.mod"));
    ASSERT_EQ(status, pc::kMusicPlaying) << c.mixRate;
    EXPECT_EQ(audio_.rate, c.rate) << c.mixRate;
    EXPECT_EQ(audio_.blockSamples, c.blockSamples) << c.mixRate;
  }
}

TEST_F(MusicPlayerTest, ASecondPlayChangesNothing) {
  music::XmpMusicPlayer player;
  player.Init();
  player.SetVolume(255, 255, 255, 255);
  ASSERT_EQ(Play(player, "song.mod"), pc::kMusicPlaying);
  std::vector<uint8_t> first = audio_.Pull(10);
  EXPECT_EQ(Play(player, "missing.mod", 0), pc::kMusicAlreadyPlaying);
  EXPECT_EQ(audio_.opened, 1);
  EXPECT_EQ(audio_.closed, 0);
  EXPECT_TRUE(player.Playing());
  // The first song plays on.
  EXPECT_GT(Peak(audio_.Pull(10), 0, 2000), 20);
}

TEST_F(MusicPlayerTest, StopWhenIdleDoesNothingAndPlayAfterStopWorks) {
  music::XmpMusicPlayer player;
  player.Init();
  player.Stop();
  EXPECT_EQ(audio_.closed, 0);
  for (int round = 1; round <= 2; round++) {
    ASSERT_EQ(Play(player, "song.mod"), pc::kMusicPlaying) << round;
    EXPECT_TRUE(audio_.IsOpen());
    player.Stop();
    EXPECT_FALSE(player.Playing());
    EXPECT_EQ(audio_.closed, round);
    player.Stop();
    EXPECT_EQ(audio_.closed, round);
  }
}

TEST_F(MusicPlayerTest, DestroyingThePlayerStopsTheSound) {
  {
    music::XmpMusicPlayer player;
    player.Init();
    ASSERT_EQ(Play(player, "song.mod"), pc::kMusicPlaying);
  }
  EXPECT_EQ(audio_.closed, 1);
  EXPECT_FALSE(audio_.IsOpen());
}

TEST_F(MusicPlayerTest, WithoutAnOutputTheModuleStillLoadsButNothingOpens) {
  struct Case {
    std::string name;
    bool hasAudio, present, opens;
    uint16_t device;
  };
  for (const Case& c : {Case{"no audio at all", false, false, true, 7}, Case{"audio absent", true, false, true, 0},
                        Case{"device 255", true, true, true, 255}, Case{"unknown device 3", true, true, true, 3},
                        Case{"output fails to open", true, true, false, 7}}) {
    pc::machine.audio = c.hasAudio ? &audio_ : nullptr;
    audio_.present = c.present;
    audio_.opens = c.opens;
    int opened = audio_.opened;
    music::XmpMusicPlayer player;
    player.Init();
    EXPECT_EQ(Play(player, "song.mod", c.device), pc::kMusicPlaying) << c.name;
    EXPECT_TRUE(player.Playing()) << c.name;
    EXPECT_EQ(Play(player, "song.mod", c.device), pc::kMusicAlreadyPlaying) << c.name;
    EXPECT_EQ(audio_.opened, opened) << c.name;
    EXPECT_FALSE(audio_.IsOpen()) << c.name;
    player.Stop();
    EXPECT_FALSE(player.Playing()) << c.name;
    EXPECT_EQ(Play(player, "missing.mod", c.device), pc::kMusicNoFile) << c.name;
  }
}

TEST_F(MusicPlayerTest, PlayStartsWithTheVolumesLastSet) {
  {
    music::XmpMusicPlayer fresh;  // all four 0 until the first SetVolume
    fresh.Init();
    ASSERT_EQ(Play(fresh, "song.mod"), pc::kMusicPlaying);
    EXPECT_EQ(Peak(audio_.Pull(20), 0, 4000), 0);
  }
  music::XmpMusicPlayer player;
  player.Init();
  player.SetVolume(255, 255, 255, 255);  // stored while idle
  ASSERT_EQ(Play(player, "song.mod"), pc::kMusicPlaying);
  EXPECT_GT(Peak(audio_.Pull(20), 0, 4000), 20);
}

TEST_F(MusicPlayerTest, AVolumeChangeIsHeardInTheNextBlock) {
  music::XmpMusicPlayer player;
  player.Init();
  player.SetVolume(255, 255, 255, 255);
  ASSERT_EQ(Play(player, "song.mod"), pc::kMusicPlaying);
  int full = Peak(audio_.Pull(5), 0, 1000);
  ASSERT_GT(full, 20);
  player.SetVolume(128, 128, 128, 128);
  EXPECT_NEAR(double(Peak(audio_.Pull(1), 0, 200)) / full, 0.5, 0.05);
  player.SetVolume(0, 0, 0, 0);
  EXPECT_EQ(Peak(audio_.Pull(1), 0, 200), 0);
}

TEST_F(MusicPlayerTest, SetVolumeIsSafeWhileTheAudioThreadPlays) {
  music::XmpMusicPlayer player;
  player.Init();
  player.SetVolume(255, 255, 255, 255);
  ASSERT_EQ(Play(player, "song.mod"), pc::kMusicPlaying);
  std::thread audioThread([this] { audio_.Pull(200); });
  // The fade-out's 64 steps.
  for (int v = 251; v > 0; v -= 4) player.SetVolume(uint8_t(v), uint8_t(v), uint8_t(v), uint8_t(v));
  player.SetVolume(0, 0, 0, 0);
  audioThread.join();
  EXPECT_EQ(Peak(audio_.Pull(1), 0, 200), 0);
}

TEST_F(MusicPlayerTest, EndModeTwoStaysPlayingInSilenceOthersLoop) {
  // The song lasts 2 patterns: 128 rows, 153600 samples, 768 blocks.
  constexpr int kSongBlocks = 2 * 64 * kSamplesPerRow / 200;
  struct Case {
    uint16_t endMode;
    bool soundsAfterTheSong;
  };
  for (Case c : {Case{2, false}, Case{0, true}, Case{1, true}}) {
    music::XmpMusicPlayer player;
    player.Init();
    player.SetVolume(255, 255, 255, 255);
    ASSERT_EQ(Play(player, "song.mod", 7, c.endMode), pc::kMusicPlaying);
    EXPECT_GT(Peak(audio_.Pull(kSongBlocks - 1), 0, size_t(kSongBlocks - 1) * 200), 20);
    audio_.Pull(2);
    std::vector<uint8_t> after = audio_.Pull(100);
    EXPECT_EQ(Peak(after, 0, after.size()) > 20, c.soundsAfterTheSong) << c.endMode;
    EXPECT_TRUE(player.Playing()) << c.endMode;
    if (!c.soundsAfterTheSong) {
      EXPECT_EQ(std::set<uint8_t>(after.begin(), after.end()), std::set<uint8_t>{128});
    }
  }
}

TEST_F(MusicPlayerTest, TheSpeakerGetsTheTimersLevels) {
  music::XmpMusicPlayer player;
  player.Init();
  player.SetVolume(255, 255, 255, 255);
  Write("saw.mod", modwriter::WriteMod(NoteOnChannels({0, 1, 2, 3}, Wave::kSaw)));
  ASSERT_EQ(Play(player, "saw.mod", 0), pc::kMusicPlaying);
  std::vector<uint8_t> out = audio_.Pull(100);
  size_t levels = std::set<uint8_t>(out.begin(), out.end()).size();
  EXPECT_LE(levels, size_t(music::kPitHz / kRate + 1));
  EXPECT_GT(levels, 60u);
}

}  // namespace
