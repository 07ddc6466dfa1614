/*
 * Composes a six-pattern tune from text and packs it with eight instruments into a module. Each
 * pattern function starts from an empty pattern and fills its four channels bar by bar through
 * PlaceLine. Effects that the notation cannot express, the speed and the closing fade, are set
 * directly afterwards, in slots the notes left free. TitleModule then ties samples and patterns
 * together by number, and TitleModuleBytes turns the result into file bytes.
 */
#include "tools/modwriter/title_song.h"

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tools/modwriter/instruments.h"
#include "tools/modwriter/score.h"

namespace modwriter {
namespace {

// Instrument numbers start at 1, so TitleModule stores each sample at its number minus one.
enum Instrument : uint8_t { kLead = 1, kHarp, kBass, kPadMajor, kPadMinor, kKick, kSnare, kHiHat };
enum Channel { kMelody = 0, kBassLine = 1, kChordLine = 2, kDrums = 3 };

// Speed 7 at the default 125 BPM: a row is 0.14 s, a 16-row bar 2.24 s (107 beats a minute),
// unhurried enough for a title.
constexpr uint8_t kSpeed = 7;
constexpr uint8_t kEffectSpeed = 0xF;
constexpr uint8_t kEffectVolumeSlide = 0xA;
// Four bars of 16 rows fill the 64 rows of a pattern exactly.
constexpr int kBar = 16;

using Bars = std::array<std::string_view, 4>;

// The kit stays empty, so a one-letter event played with such a voice throws.
Voice Playing(uint8_t sample) {
  Voice voice;
  voice.sample = sample;
  return voice;
}

// The pad sample carries the whole chord; its note is the chord's root.
struct ChordVoicing {
  std::string_view name;
  std::string_view root;
  // Transposing a sample moves all its notes alike, so the root can change the chord's pitch but
  // not turn major into minor; that takes the other sample.
  Instrument sample;
};
// Roots are spelled with sharps because the notation has no flats: Bb is entered as "A#1".
constexpr std::array<ChordVoicing, 6> kChords = {{
    {"Dm", "D-2", kPadMinor},
    {"Gm", "G-1", kPadMinor},
    {"Bb", "A#1", kPadMajor},
    {"C", "C-2", kPadMajor},
    {"F", "F-2", kPadMajor},
    {"A", "A-1", kPadMajor},
}};

// Bars of the chord channel: chord names, or "-" to let the last chord ring on.
void PlaceChords(Pattern& pattern, const Bars& bars) {
  for (int bar = 0; bar < 4; ++bar) {
    // Nothing is written for "-", not even a rest, so the previous chord is not cut off.
    if (bars[bar] == "-") continue;
    const ChordVoicing* found = nullptr;
    for (const ChordVoicing& chord : kChords)
      if (chord.name == bars[bar]) found = &chord;
    if (found == nullptr) throw std::invalid_argument("unknown chord " + std::string(bars[bar]));
    PlaceLine(pattern, kChordLine, bar * kBar, Playing(found->sample),
              std::string(found->root) + ":16");
  }
}

void PlaceBars(Pattern& pattern, int channel, const Voice& voice, const Bars& bars) {
  // The row PlaceLine returns is dropped, so each string must add up to 16 by itself, as 6 + 2 + 4
  // + 4 does in the theme's first bar. A longer one would run into the next bar, or throw in the
  // last.
  for (int bar = 0; bar < 4; ++bar) PlaceLine(pattern, channel, bar * kBar, voice, bars[bar]);
}

// Volume slides down on every `every`-th row from `from` to the end: the close fades away.
void FadeFrom(Pattern& pattern, int channel, int from, int every) {
  for (int row = from; row < kRows; row += every) {
    Note& note = pattern[row][channel];
    // A cell holds one effect, so a slide here would silently replace a volume or vibrato;
    // throwing exposes the clash.
    if (note.effect != 0) throw std::logic_error("fade over another effect");
    note.effect = kEffectVolumeSlide;
    note.param = 0x01;
  }
}

// These voices hold a map and are built during static initialization, so the pattern functions
// must not run before that.
const Voice kLeadVoice = Playing(kLead);
const Voice kHarpVoice = Playing(kHarp);
const Voice kBassVoice = Playing(kBass);
// Drums are chosen by kit letter alone; `sample` stays 0, so note names do not belong in drum
// lines.
const Voice kDrumVoice = [] {
  Voice voice;
  voice.kit = {{'K', kKick}, {'S', kSnare}, {'H', kHiHat}};
  return voice;
}();

// Bass bars: eighths rocking between the root and its octave, or a slower figure with the fifth.
constexpr std::string_view kDriveD = "D-2:2 D-2:2 D-3:2 D-2:2 D-2:2 D-2:2 D-3:2 D-2:2";
constexpr std::string_view kDriveBb = "A#1:2 A#1:2 A#2:2 A#1:2 A#1:2 A#1:2 A#2:2 A#1:2";
constexpr std::string_view kDriveF = "F-2:2 F-2:2 F-3:2 F-2:2 F-2:2 F-2:2 F-3:2 F-2:2";
constexpr std::string_view kDriveC = "C-2:2 C-2:2 C-3:2 C-2:2 C-2:2 C-2:2 C-3:2 C-2:2";
// The last eighth steps to E-2, the fifth of A, instead of returning to the root.
constexpr std::string_view kDriveA = "A-1:2 A-1:2 A-2:2 A-1:2 A-1:2 A-1:2 A-2:2 E-2:2";

// Drum bars.
constexpr std::string_view kBeat = "K:2 H:2 S:2 H:2 K:2 K:2 S:2 H:2";
// The three closing snares rise by 8 in volume, 30, 38, 46, to lead into what follows.
constexpr std::string_view kFill = "K:2 H:2 S:2 H:2 K:2 S:2@30 S:2@38 S:2@46";

Pattern Introduction() {
  Pattern p{};
  PlaceBars(p, kMelody, kHarpVoice,
            {"D-2:2 F-2:2 A-2:2 D-3:2 F-3:2 D-3:2 A-2:2 F-2:2",
             "D-2:2 F-2:2 A#2:2 D-3:2 F-3:2 D-3:2 A#2:2 F-2:2",
             "C-2:2 F-2:2 A-2:2 C-3:2 F-3:2 C-3:2 A-2:2 F-2:2",
             "C-2:2 E-2:2 G-2:2 C-3:2 E-3:2 G-3:2 E-3:2 C-3:2"});
  PlaceBars(p, kBassLine, kBassVoice, {"D-2:16", "A#1:16", "F-2:16", "C-2:8 C-2:4 C-2:4"});
  PlaceChords(p, {"Dm", "Bb", "F", "C"});
  PlaceBars(p, kDrums, kDrumVoice,
            {"K:4@40 H:4 H:4 H:4", "K:4@40 H:4 H:4 H:4", "K:4@40 H:4 H:4 H:4",
             "K:4@40 H:4 S:2@20 S:2@28 S:2@36 S:2@44"});
  // Speed holds until another speed effect changes it, so setting it on the first row of the first
  // pattern covers the whole song. The first harp note must carry no '@', since its volume would
  // be overwritten here.
  p[0][kMelody].effect = kEffectSpeed;
  p[0][kMelody].param = kSpeed;
  return p;
}

Pattern Theme() {
  Pattern p{};
  PlaceBars(p, kMelody, kLeadVoice,
            {"A-2:6~ D-3:2 C-3:4 A-2:4", "A#2:6~ A-2:2 G-2:4 F-2:4", "A-2:6 C-3:2 F-3:4 E-3:2 D-3:2",
             "E-3:12~ D-3:2 C-3:2"});
  PlaceBars(p, kBassLine, kBassVoice, {kDriveD, kDriveBb, kDriveF, kDriveC});
  PlaceChords(p, {"Dm", "Bb", "F", "C"});
  PlaceBars(p, kDrums, kDrumVoice, {kBeat, kBeat, kBeat, kBeat});
  return p;
}

// Opens with the same bar as Theme but turns to C and A instead of F and C. The melody stops at
// row 60, where the rest silences the lead for the last four rows.
Pattern ThemeAnswered() {
  Pattern p{};
  PlaceBars(p, kMelody, kLeadVoice,
            {"A-2:6~ D-3:2 C-3:4 A-2:4", "A#2:6~ A-2:2 G-2:4 D-3:4", "C-3:6~ A#2:2 A-2:4 G-2:4",
             "A-2:12~ ---:4"});
  PlaceBars(p, kBassLine, kBassVoice, {kDriveD, kDriveBb, kDriveC, kDriveA});
  PlaceChords(p, {"Dm", "Bb", "C", "A"});
  PlaceBars(p, kDrums, kDrumVoice, {kBeat, kBeat, kBeat, kFill});
  return p;
}

// The melody's C#3 in the last bar is the major third of the A chord, which pulls back to the D
// minor that opens the next pattern.
Pattern Bridge() {
  Pattern p{};
  PlaceBars(p, kMelody, kLeadVoice,
            {"G-2:2 A#2:2 D-3:8~ C-3:2 A#2:2", "C-3:2 E-3:2 G-3:8~ F-3:2 E-3:2", "F-3:6~ E-3:2 D-3:2 C-3:2 A-2:4",
             "C#3:8~ E-3:4 A-2:4"});
  PlaceBars(p, kBassLine, kBassVoice,
            {"G-1:6 G-1:2 G-2:4 D-2:4", "C-2:6 C-2:2 C-3:4 G-2:4", "F-2:6 F-2:2 F-3:4 C-3:4",
             "A-1:6 A-1:2 A-2:4 E-2:4"});
  PlaceChords(p, {"Gm", "C", "F", "A"});
  // Half time: the snare on the third beat only, so the bridge breathes.
  PlaceBars(p, kDrums, kDrumVoice,
            {"K:4 H:4 S:4 H:2 K:2", "K:4 H:4 S:4 H:2 K:2", "K:4 H:4 S:4 H:2 K:2",
             "K:4 H:4 S:2 S:2@32 S:2@40 S:2@48"});
  return p;
}

// Chords and bass are those of Theme; the melody climbs higher, to G-3, and a fill replaces the
// last beat.
Pattern ThemeRaised() {
  Pattern p{};
  PlaceBars(p, kMelody, kLeadVoice,
            {"A-2:2 D-3:2 F-3:8~ E-3:2 D-3:2", "D-3:6~ C-3:2 A#2:4 F-2:4", "A-2:2 C-3:2 F-3:8~ G-3:2 F-3:2",
             "E-3:8~ D-3:4 C-3:4"});
  PlaceBars(p, kBassLine, kBassVoice, {kDriveD, kDriveBb, kDriveF, kDriveC});
  PlaceChords(p, {"Dm", "Bb", "F", "C"});
  PlaceBars(p, kDrums, kDrumVoice, {kBeat, kBeat, kBeat, kFill});
  return p;
}

// The final D-3 starts at row 32 and its vibrato covers rows 34 to 47, so row 48 onwards is free
// of effects for the fade. The slides must come after the bars are placed, because FadeFrom checks
// what is already there.
Pattern Close() {
  Pattern p{};
  PlaceBars(p, kMelody, kLeadVoice,
            {"D-3:6~ C-3:2 A#2:4 A-2:4", "G-2:6~ A-2:2 A#2:4 C-3:4", "D-3:16~", "...:16"});
  PlaceBars(p, kBassLine, kBassVoice, {kDriveBb, kDriveC, "D-2:16", "...:16"});
  PlaceChords(p, {"Bb", "C", "Dm", "-"});
  PlaceBars(p, kDrums, kDrumVoice, {kBeat, kFill, "K:16", "...:16"});
  // The last bar fades; the pad is quieter, so it slides less often to end with the others.
  FadeFrom(p, kMelody, 3 * kBar, 2);
  FadeFrom(p, kBassLine, 3 * kBar, 2);
  // Every third row gives 6 slides in the bar, against 8 at every second row. At speed 7 a slide
  // acts on six ticks, so the pad drops by 36 and the others by up to 48.
  FadeFrom(p, kChordLine, 3 * kBar, 3);
  return p;
}

}  // namespace

Module TitleModule() {
  Module module;
  module.title = "quelmarda title";
  module.samples[kLead - 1] = LeadInstrument();
  module.samples[kHarp - 1] = HarpInstrument();
  module.samples[kBass - 1] = BassInstrument();
  module.samples[kPadMajor - 1] = PadMajorInstrument();
  module.samples[kPadMinor - 1] = PadMinorInstrument();
  module.samples[kKick - 1] = KickInstrument();
  module.samples[kSnare - 1] = SnareInstrument();
  module.samples[kHiHat - 1] = HiHatInstrument();
  // The order list refers to patterns by their position here, so moving one means changing `order`
  // too. Introduction has to play first, as it alone sets the speed.
  module.patterns = {Introduction(), Theme(), ThemeAnswered(), Bridge(), ThemeRaised(), Close()};
  module.order = {0, 1, 2, 3, 4, 5};
  return module;
}

// Builds the module afresh on each call; nothing is cached.
std::vector<uint8_t> TitleModuleBytes() { return WriteMod(TitleModule()); }

}  // namespace modwriter
