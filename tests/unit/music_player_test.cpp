// The player's operations: states, status codes, the audio output it opens,
// and volumes that reach the playing music.
#include <gtest/gtest.h>

#include <dirent.h>
#ifdef _WIN32
#include <windows.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "music/module_file.h"
#include "music/xmp_player.h"
#include "pc/audio.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/music_test_modules.h"

namespace {

using namespace music_test;

// An audio output whose blocks the test pulls itself, on a clock of its own.
struct FakeAudio : pc::AudioOut {
  bool present = true;
  bool opens = true;
  int opened = 0, closed = 0;
  int rate = 0, blockSamples = 0;
  pc::AudioFill fill;
  pc::AudioClock::time_point now = pc::AudioClock::now();  // the machine's clock, run ahead by the fills
  // How far the host's reported time of each fill lies from the truth (a
  // server's timing wanders); 0 unless set.
  std::function<pc::AudioClock::duration(int fill)> wander;
  int fillsMade = 0;
  std::mutex mutex;

  bool Present() override { return present; }
  bool Open(int r, int block, pc::AudioFill f) override {
    if (!opens) return false;
    opened++;
    rate = r;
    blockSamples = block;
    fill = std::move(f);
    return true;
  }
  // As a sound server's output when `queues`: what was filled stays queued,
  // and Requeue has it redone from sample `refillFrom` on.
  bool queues = false;
  int64_t refillFrom = 0;
  std::vector<int16_t> queue;
  int requeues = 0;
  size_t kept = 0;
  pc::AudioClock::time_point requeuedFrom{};
  void Requeue(const pc::AudioRefill& refill, pc::AudioClock::time_point from) override {
    std::lock_guard lock(mutex);
    if (!queues || !fill) return;
    requeues++;
    requeuedFrom = from;
    std::span<int16_t> queued(queue.data() + refillFrom, queue.size() - size_t(refillFrom));
    kept = refill(queued, refillFrom);
  }
  // As SDL's: once Close returns, fill has returned for the last time.
  void Close() override {
    std::lock_guard lock(mutex);
    closed++;
    fill = nullptr;
  }
  bool IsOpen() const { return bool(fill); }

  // The host's 16-bit samples of `fills` fills of `size` samples (a block unless
  // given), each to be heard as the one before ends; none once closed.
  std::vector<int16_t> PullHost(int fills, size_t size = 0) {
    std::lock_guard lock(mutex);
    std::vector<int16_t> out;
    if (!fill) return out;
    std::vector<int16_t> block(size != 0 ? size : static_cast<size_t>(blockSamples));
    for (int i = 0; i < fills; i++) {
      fill(block, now + (wander ? wander(fillsMade) : pc::AudioClock::duration{}));
      fillsMade++;
      now += std::chrono::microseconds(int64_t(block.size()) * 1000000 / rate);
      out.insert(out.end(), block.begin(), block.end());
      queue.insert(queue.end(), block.begin(), block.end());
    }
    return out;
  }
  // The same as the device's levels (128 is rest); every host sample must be one, unless
  // `joins` (the few samples that spread out the join of a skip lie between levels).
  std::vector<uint8_t> Pull(int fills, bool joins = false, size_t size = 0) {
    std::vector<uint8_t> out;
    for (int16_t sample : PullHost(fills, size)) {
      if (!joins) {
        EXPECT_EQ(sample % 256, 0) << "not a device level";
      }
      out.push_back(uint8_t(sample / 256 + 128));
    }
    return out;
  }
  // A stall of the host: nothing is asked for meanwhile.
  void Stall(std::chrono::milliseconds stall) { now += stall; }
};

std::vector<uint8_t> Levels(const std::vector<int16_t>& host, size_t from, size_t to) {
  std::vector<uint8_t> out;
  for (size_t i = from; i < to; i++) out.push_back(uint8_t(host[i] / 256 + 128));
  return out;
}

size_t OpenFileCount() {
#ifdef _WIN32
  DWORD handles = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handles);
  return handles;
#endif
  size_t count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) count++;
    closedir(dir);
  }
  return count;
}

const int kBlock = music::BlockSamples(kRate);

class MusicPlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = pc::machine.audio;
    savedVideo_ = pc::machine.video;
    pc::machine.audio = &audio_;
    modwriter::Module m = NotePerPattern(2);
    m.order = {0, 1};
    song_ = modwriter::WriteMod(m);
    testing_support::WriteBytes("song.mod", song_);
  }
  void TearDown() override {
    pc::machine.audio = saved_;
    pc::machine.video = savedVideo_;  // a test's own screen goes with it
  }

  uint16_t Play(music::XmpMusicPlayer& player, const std::string& name, uint16_t device = 7, uint16_t endMode = 2) {
    uint16_t status = 0xFFFF;
    player.Play(status, device, kRate, 0, endMode, name);
    return status;
  }
  // A song started on a Sound Blaster at full volume, as titleshow starts its music.
  uint16_t PlayAtFullVolume(music::XmpMusicPlayer& player, const std::string& name) {
    player.Init();
    player.SetVolume(255, 255, 255, 255);
    return Play(player, name);
  }

  testing_support::TempDir dir_;
  pc::AudioOut* saved_ = nullptr;
  pc::Video* savedVideo_ = nullptr;
  FakeAudio audio_;
  std::vector<uint8_t> song_;
};

TEST_F(MusicPlayerTest, PlayReportsTheOutcomeOfLoading) {
  std::vector<uint8_t> text(3000, 'x');
  testing_support::WriteBytes("empty.mod", {});
  testing_support::WriteBytes("text.mod", text);
  testing_support::WriteBytes("cut.mod", std::vector<uint8_t>(song_.begin(), song_.begin() + 1600));
  testing_support::WriteBytes("cutsamples.mod", std::vector<uint8_t>(song_.begin(), song_.end() - 2));
  std::filesystem::create_directory("dir.mod");
  // Larger than the player takes, without writing it: a hole.
  int fd = open("huge.mod", O_CREAT | O_WRONLY, 0644);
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
    player.Play(status, 7, c.mixRate, 0, 2, "song.mod");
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
  audio_.Pull(40);
  EXPECT_EQ(Play(player, "missing.mod", 0), pc::kMusicAlreadyPlaying);
  EXPECT_EQ(audio_.opened, 1);
  EXPECT_EQ(audio_.closed, 0);
  EXPECT_TRUE(player.Playing());
  // The first song plays on.
  EXPECT_GT(Peak(audio_.Pull(40), 0, 40 * size_t(kBlock)), 20);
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
    EXPECT_EQ(Peak(audio_.Pull(80), 0, 80 * size_t(kBlock)), 0);
  }
  music::XmpMusicPlayer player;
  player.Init();
  player.SetVolume(255, 255, 255, 255);  // stored while idle
  ASSERT_EQ(Play(player, "song.mod"), pc::kMusicPlaying);
  EXPECT_GT(Peak(audio_.Pull(80), 0, 80 * size_t(kBlock)), 20);
}

TEST_F(MusicPlayerTest, AVolumeChangeIsHeardFromTheNextFillOfAnySize) {
  // A fill of a whole block (SDL's), of a millisecond or of a few samples (a
  // sound server's top-ups): the volume set before it is the one heard in it.
  for (size_t size : {size_t(kBlock), size_t(kRate / 1000), size_t(3)}) {
    music::XmpMusicPlayer player;
    player.Init();
    player.SetVolume(255, 255, 255, 255);
    ASSERT_EQ(Play(player, "song.mod"), pc::kMusicPlaying);
    int full = Peak(audio_.Pull(20), 0, 20 * size_t(kBlock));
    ASSERT_GT(full, 20);
    player.SetVolume(128, 128, 128, 128);
    EXPECT_NEAR(double(Peak(audio_.Pull(1, false, size), 0, size)) / full, 0.5, 0.05) << size << " samples";
    player.SetVolume(0, 0, 0, 0);
    EXPECT_EQ(Peak(audio_.Pull(1, false, size), 0, size), 0) << size << " samples";
  }
}

// A screen that says when the latest palette upload reaches it.
struct ShownAtVideo : pc::Video {
  pc::AudioClock::time_point shownAt{};
  void SetMode(uint8_t) override {}
  pc::DisplayMemory Memory() override { return pc::DisplayMemory(memory.data(), memory.size()); }
  void Present() override {}
  pc::AudioClock::time_point UploadShownAt() override { return shownAt; }
  void AwaitRefresh() override {}
  void StoreDacBlock(int, int, const uint8_t*) override {}
  std::array<uint8_t, pc::kScreenBytes> memory{};
};

TEST_F(MusicPlayerTest, AVolumeChangeIsHeardWhenItsPictureReachesTheScreen) {
  // On an output of short blocks the fill takes the change in at the sample
  // heard then; one that queues much has its queue redone from that time.
  std::vector<uint8_t> saw = modwriter::WriteMod(NoteOnChannels({0, 1, 2, 3}, Wave::kSaw));
  testing_support::WriteBytes("saw.mod", saw);
  Rendering loud = Render(saw, SoundBlasterOnce());
  Rendering soft = Render(saw, SoundBlasterOnce(), {100, 100, 100, 100});
  ShownAtVideo video;
  pc::machine.video = &video;
  for (int inMs : {0, 7, 13}) {
    audio_.queues = true;
    audio_.queue.clear();
    music::XmpMusicPlayer player;
    ASSERT_EQ(PlayAtFullVolume(player, "saw.mod"), pc::kMusicPlaying);
    audio_.PullHost(20);
    video.shownAt = audio_.now + std::chrono::milliseconds(inMs);
    player.SetVolume(100, 100, 100, 100);
    EXPECT_EQ(audio_.requeuedFrom, video.shownAt) << inMs << " ms";
    std::vector<uint8_t> got = Levels(audio_.PullHost(1), 0, size_t(kBlock));
    const size_t at = 20 * size_t(kBlock), change = size_t(kRate * inMs / 1000);
    EXPECT_TRUE(std::ranges::equal(std::span(got).first(change), std::span(loud.samples).subspan(at, change)))
        << inMs << " ms: the old volume until the picture's step is shown";
    EXPECT_TRUE(std::ranges::equal(std::span(got).subspan(change), std::span(soft.samples).subspan(at + change,
                                                                                                 kBlock - change)))
        << inMs << " ms: the new one from then on";
  }
}

TEST_F(MusicPlayerTest, FillsOfAnySizeCarryTheSongAsBlocksDo) {
  std::vector<uint8_t> saw = modwriter::WriteMod(NoteOnChannels({0, 1, 2, 3}, Wave::kSaw));
  testing_support::WriteBytes("saw.mod", saw);
  Rendering want = Render(saw, SoundBlasterOnce());
  const size_t length = 40 * size_t(kBlock);
  // Sizes that end a fill inside a block, across blocks, and inside libxmp's ticks.
  for (size_t size : {size_t(1), size_t(7), size_t(kBlock - 1), size_t(kBlock), size_t(3 * kBlock + 1)}) {
    music::XmpMusicPlayer player;
    player.Init();
    player.SetVolume(255, 255, 255, 255);
    ASSERT_EQ(Play(player, "saw.mod"), pc::kMusicPlaying);
    std::vector<uint8_t> got = audio_.Pull(int((length + size - 1) / size), false, size);
    ASSERT_GE(want.samples.size(), got.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), want.samples.begin())) << size << " samples a fill";
  }
}

TEST_F(MusicPlayerTest, EndModeTwoStaysPlayingInSilenceOthersLoop) {
  // The song lasts 2 patterns: 128 rows, 153600 samples.
  const int kSongBlocks = 2 * 64 * kSamplesPerRow / kBlock;
  struct Case {
    uint16_t endMode;
    bool soundsAfterTheSong;
  };
  for (Case c : {Case{2, false}, Case{0, true}, Case{1, true}}) {
    music::XmpMusicPlayer player;
    player.Init();
    player.SetVolume(255, 255, 255, 255);
    ASSERT_EQ(Play(player, "song.mod", 7, c.endMode), pc::kMusicPlaying);
    EXPECT_GT(Peak(audio_.Pull(kSongBlocks - 1), 0, size_t(kSongBlocks - 1) * size_t(kBlock)), 20);
    audio_.Pull(8);
    std::vector<uint8_t> after = audio_.Pull(400);
    EXPECT_EQ(Peak(after, 0, after.size()) > 20, c.soundsAfterTheSong) << c.endMode;
    EXPECT_TRUE(player.Playing()) << c.endMode;
    if (!c.soundsAfterTheSong) {
      EXPECT_EQ(std::set<uint8_t>(after.begin(), after.end()), std::set<uint8_t>{128});
    }
  }
}

TEST_F(MusicPlayerTest, EachDeviceReachesTheHostAsTheRendererMakesIt) {
  std::vector<uint8_t> saw = modwriter::WriteMod(NoteOnChannels({0, 1, 2, 3}, Wave::kSaw));
  testing_support::WriteBytes("saw.mod", saw);
  for (auto [code, device] : {std::pair{pc::kDeviceSpeaker, music::Device::kSpeaker},
                              std::pair{pc::kDeviceSoundBlaster, music::Device::kSoundBlaster}}) {
    music::RenderSettings settings = SoundBlasterOnce();
    settings.device = device;
    Rendering want = Render(saw, settings);
    music::XmpMusicPlayer player;
    player.Init();
    player.SetVolume(255, 255, 255, 255);
    ASSERT_EQ(Play(player, "saw.mod", code), pc::kMusicPlaying);
    std::vector<uint8_t> got = audio_.Pull(400);
    ASSERT_GE(want.samples.size(), got.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), want.samples.begin())) << "device " << code;
  }
}

TEST_F(MusicPlayerTest, WhatAStalledHostMissedIsSkipped) {
  // A song whose every sample tells its position: the saw climbs through
  // the 256 levels once every 256 samples of the mix at this note.
  testing_support::WriteBytes("saw.mod", modwriter::WriteMod(NoteOnChannels({0, 1, 2, 3}, Wave::kSaw)));
  music::RenderSettings settings = SoundBlasterOnce();
  Rendering want = Render(modwriter::WriteMod(NoteOnChannels({0, 1, 2, 3}, Wave::kSaw)), settings);
  struct Case {
    int stallMs;
    size_t fill;  // samples a request
    int skippedAtLeast, skippedAtMost;  // samples
  };
  // Stalls within the host's usual wander, half a request, are left alone;
  // longer ones are made up. A server asked for large top-ups wanders more.
  const size_t large = size_t(kRate) * 95 / 1000;
  for (Case c : {Case{0, 0, 0, 0}, Case{10, 0, 0, 0}, Case{40, 0, 400 - kBlock, 400}, Case{100, 0, 1000 - kBlock, 1000},
                 Case{20, large, 0, 0}, Case{100, large, 1000 - kBlock, 1000}}) {
    music::XmpMusicPlayer player;
    player.Init();
    player.SetVolume(255, 255, 255, 255);
    ASSERT_EQ(Play(player, "saw.mod"), pc::kMusicPlaying);
    const int fills = c.fill == 0 ? 40 : 20;
    std::vector<uint8_t> before = audio_.Pull(fills, false, c.fill);
    audio_.Stall(std::chrono::milliseconds(c.stallMs));
    std::vector<uint8_t> after = audio_.Pull(fills, true, c.fill);
    ASSERT_TRUE(std::equal(before.begin(), before.end(), want.samples.begin())) << c.stallMs;
    // Where in the song the last block came from.
    std::vector<uint8_t> last(after.end() - kBlock, after.end());
    auto found = std::search(want.samples.begin() + long(before.size()), want.samples.end(), last.begin(), last.end());
    ASSERT_NE(found, want.samples.end()) << c.stallMs;
    long skipped = (found - want.samples.begin()) - long(before.size() + after.size()) + kBlock;
    EXPECT_GE(skipped, c.skippedAtLeast) << c.stallMs << " ms";
    EXPECT_LE(skipped, c.skippedAtMost) << c.stallMs << " ms";
  }
}

TEST_F(MusicPlayerTest, SmallRequestsAfterLargeOnesSkipOnlyWhatTheHostMissed) {
  // A sound server asked for large top-ups reports its timing coarsely: the
  // time it gives drifts by up to 30 ms and is caught up again. When its
  // queue is written over (each step of a fade) it asks for small top-ups
  // for a while, with the same coarse timing; only a real stall is skipped.
  std::vector<uint8_t> saw = modwriter::WriteMod(NoteOnChannels({0, 1, 2, 3}, Wave::kSaw));
  testing_support::WriteBytes("saw.mod", saw);
  Rendering want = Render(saw, SoundBlasterOnce());
  const size_t large = size_t(kRate) * 95 / 1000, small = size_t(kRate) * 15 / 1000;
  struct Case {
    int stallMs;
    long skippedAtLeast, skippedAtMost;  // samples
  };
  for (Case c : {Case{0, 0, 0}, Case{100, 1000 - long(small), 1000 + kRate * 30 / 1000}}) {
    music::XmpMusicPlayer player;
    ASSERT_EQ(PlayAtFullVolume(player, "saw.mod"), pc::kMusicPlaying);
    audio_.fillsMade = 0;
    audio_.wander = [](int fill) { return -std::chrono::milliseconds(fill < 24 ? (fill % 7) * 5 : 15); };
    std::vector<uint8_t> before = audio_.Pull(24, false, large);
    std::vector<uint8_t> smallOnes = audio_.Pull(30, false, small);
    audio_.Stall(std::chrono::milliseconds(c.stallMs));
    std::vector<uint8_t> after = audio_.Pull(30, true, small);
    audio_.wander = nullptr;
    before.insert(before.end(), smallOnes.begin(), smallOnes.end());
    ASSERT_TRUE(std::equal(before.begin(), before.end(), want.samples.begin())) << c.stallMs << " ms";
    std::vector<uint8_t> last(after.end() - long(small), after.end());
    auto found = std::search(want.samples.begin() + long(before.size()), want.samples.end(), last.begin(), last.end());
    ASSERT_NE(found, want.samples.end()) << c.stallMs;
    long skipped = (found - want.samples.begin()) - long(before.size() + after.size()) + long(small);
    EXPECT_GE(skipped, c.skippedAtLeast) << c.stallMs << " ms";
    EXPECT_LE(skipped, c.skippedAtMost) << c.stallMs << " ms";
  }
}

TEST_F(MusicPlayerTest, StopFadesToRestBeforeItCloses) {
  testing_support::WriteBytes("square.mod", modwriter::WriteMod(NoteOnChannels({0, 1, 2, 3})));
  music::XmpMusicPlayer player;
  player.Init();
  player.SetVolume(255, 255, 255, 255);
  ASSERT_EQ(Play(player, "square.mod"), pc::kMusicPlaying);
  audio_.Pull(10);
  std::vector<int16_t> heard;
  std::atomic<bool> open{true};
  std::atomic<size_t> pulled{0};
  std::thread host([&] {
    while (open.load()) {
      std::vector<int16_t> block = audio_.PullHost(1);
      heard.insert(heard.end(), block.begin(), block.end());
      pulled += block.size();
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });
  // The host keeps asking while Stop waits for the fade to have been taken;
  // it has heard the song before the stop (a sleep's length is the system's
  // to round: a millisecond or more on Windows).
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (pulled.load() < 8 && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  player.Stop();
  open = false;
  host.join();
  ASSERT_EQ(audio_.closed, 1);
  // The last stretch before rest is the fade: under a straight line from full scale to 0.
  size_t rest = heard.size();
  while (rest > 0 && heard[rest - 1] == 0) rest--;
  ASSERT_GE(heard.size() - rest, size_t(kBlock)) << "rest before the output closes";
  const int fade = kRate / 250;
  const int full = 32768;
  ASSERT_GT(rest, size_t(fade));
  for (int k = 1; k <= fade; k++) {
    EXPECT_LE(std::abs(heard[rest - size_t(k)]), full * k / fade + 256) << k << " samples before rest";
  }
}

TEST_F(MusicPlayerTest, ARequeueRedoesWhatIsQueuedAsAFreshRenderAtTheNewVolume) {
  std::vector<uint8_t> saw = modwriter::WriteMod(NoteOnChannels({0, 1, 2, 3}, Wave::kSaw));
  testing_support::WriteBytes("saw.mod", saw);
  Rendering loud = Render(saw, SoundBlasterOnce());
  Rendering soft = Render(saw, SoundBlasterOnce(), {100, 100, 100, 100});
  // From the first sample still queued on, in a block, at a block's edge, and nothing left to redo.
  for (int64_t from : {int64_t{0}, int64_t{7 * kBlock + 13}, int64_t{10 * kBlock}, int64_t{40 * kBlock}}) {
    audio_.queues = true;
    audio_.queue.clear();
    audio_.requeues = 0;
    audio_.refillFrom = from;
    music::XmpMusicPlayer player;
    ASSERT_EQ(PlayAtFullVolume(player, "saw.mod"), pc::kMusicPlaying);
    audio_.PullHost(40);
    player.SetVolume(100, 100, 100, 100);
    player.SetVolume(100, 100, 100, 100);  // no change: nothing to redo
    EXPECT_EQ(audio_.requeues, 1) << from;
    EXPECT_EQ(audio_.kept, 0u) << from;
    audio_.PullHost(20);  // and the fills go on at the new volume
    const std::vector<int16_t>& q = audio_.queue;
    size_t at = size_t(from);
    ASSERT_EQ(q.size(), 60u * size_t(kBlock));
    EXPECT_TRUE(std::ranges::equal(Levels(q, 0, at), std::span(loud.samples).first(at))) << from << ": before";
    EXPECT_TRUE(std::ranges::equal(Levels(q, at, q.size()), std::span(soft.samples).subspan(at, q.size() - at)))
        << from << ": redone and after";
  }
}

TEST_F(MusicPlayerTest, ARequeueReachesBackNoFurtherThanTheOutputKeeps) {
  testing_support::WriteBytes("square.mod", modwriter::WriteMod(NoteOnChannels({0, 1, 2, 3})));
  audio_.queues = true;
  audio_.refillFrom = 0;
  music::XmpMusicPlayer player;
  ASSERT_EQ(PlayAtFullVolume(player, "square.mod"), pc::kMusicPlaying);
  const size_t known = size_t(kRate) * pc::kMostRefillMs / 1000;
  audio_.PullHost(int(2 * known / size_t(kBlock)));
  std::vector<int16_t> before = audio_.queue;
  player.SetVolume(0, 0, 0, 0);
  ASSERT_EQ(audio_.kept, before.size() - known);
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + long(audio_.kept), audio_.queue.begin()));
  EXPECT_EQ(Peak(Levels(audio_.queue, audio_.kept, audio_.queue.size()), 0, known), 0);
}

TEST_F(MusicPlayerTest, StopRequeuesItsFadeWhereTheOutputQueuesMuch) {
  testing_support::WriteBytes("square.mod", modwriter::WriteMod(NoteOnChannels({0, 1, 2, 3})));
  audio_.queues = true;
  music::XmpMusicPlayer player;
  ASSERT_EQ(PlayAtFullVolume(player, "square.mod"), pc::kMusicPlaying);
  audio_.PullHost(20);
  audio_.refillFrom = 10 * kBlock + 3;
  std::vector<int16_t> before = audio_.queue;
  player.Stop();  // nothing more is filled: the fade and its rest come from the requeue alone
  ASSERT_EQ(audio_.closed, 1);
  const std::vector<int16_t>& q = audio_.queue;
  const size_t at = size_t(audio_.refillFrom), fade = size_t(kRate / 250);
  EXPECT_TRUE(std::equal(q.begin(), q.begin() + long(at), before.begin()));
  for (size_t k = 0; k < fade; k++) {
    EXPECT_LE(std::abs(q[at + k]), std::abs(before[at + k]) * int(fade - k) / int(fade) + 1) << k;
  }
  EXPECT_GT(std::abs(q[at]), 16000) << "the fade begins at the music's level";
  EXPECT_TRUE(std::all_of(q.begin() + long(at + fade), q.end(), [](int16_t v) { return v == 0; })) << "then rest";
}

TEST_F(MusicPlayerTest, AfterARequeueAStalledHostIsStillSkippedAndJoined) {
  std::vector<uint8_t> saw = modwriter::WriteMod(NoteOnChannels({0, 1, 2, 3}, Wave::kSaw));
  testing_support::WriteBytes("saw.mod", saw);
  Rendering soft = Render(saw, SoundBlasterOnce(), {128, 128, 128, 128});
  audio_.queues = true;
  music::XmpMusicPlayer player;
  ASSERT_EQ(PlayAtFullVolume(player, "saw.mod"), pc::kMusicPlaying);
  audio_.PullHost(40);
  audio_.refillFrom = 30 * kBlock;
  player.SetVolume(128, 128, 128, 128);
  audio_.Stall(std::chrono::milliseconds(100));
  std::vector<int16_t> after = audio_.PullHost(40);
  // The join of the skip starts from the last sample redone, not from the one first filled there.
  int16_t joinedFrom = audio_.queue[40 * size_t(kBlock) - 1];
  EXPECT_LE(std::abs(after[0] - joinedFrom), 32768 / 20) << "no step at the join";
  std::vector<uint8_t> last = Levels(after, after.size() - size_t(kBlock), after.size());
  auto found = std::search(soft.samples.begin(), soft.samples.end(), last.begin(), last.end());
  ASSERT_NE(found, soft.samples.end());
  long skipped = (found - soft.samples.begin()) - long(80 * kBlock) + kBlock;
  EXPECT_GE(skipped, 1000 - kBlock);
  EXPECT_LE(skipped, 1000);
}

}  // namespace
