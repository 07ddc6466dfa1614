#include "setup/soundsetup.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "data_files.h"
#include "pc/console.h"
#include "pc/heap.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/program_state.h"
#include "pc/stop.h"
#include "pc/video.h"
#include "screen/screen.h"
#include "setup/menu_areas.h"
#include "setup/pointer.h"
#include "setup/regions.h"
#include "soundcfg/soundcfg.h"

namespace setup {

namespace {

struct MenuState {
  std::string chosenSetting;  // empty until a choice; then one of the keywords
  uint8_t lastKey = 0;        // character code of the last key read, 0 for none yet
};

MenuState menu;
const bool registered = pc::RegisterStateReset([] { menu = MenuState{}; });


// HitTest examines the numbers below the count: 5 covers regions 1 to 4.
constexpr int16_t kMenuRegionCount = 5;

struct MenuKey {
  uint8_t code;
  std::string_view setting;
};

constexpr std::array<MenuKey, 4> kMenuKeys{{
    {'1', soundcfg::kSoundBlaster},
    {'2', soundcfg::kSoundBlaster},
    {'3', soundcfg::kSpeaker},
    {'4', soundcfg::kOff},
}};

constexpr uint8_t kEscape = 27;

constexpr std::string_view kCancelledFarewell = "No changes done!\r\nHave a nice QUELMARDA\r\n\r\n";
constexpr std::string_view kChosenFarewell = "Have a nice QUELMARDA!\r\n\r\n";

void SetUpRegions() {
  InitRegions(kMenuRegionCount);
  int16_t number = 1;
  for (const MenuArea& area : kMenuAreas) DefineRegion(number++, area.x1, area.y1, area.x2, area.y2);
}

void TakeClick() {
  const uint8_t region = HitTest(static_cast<uint16_t>(pointer.pointerX), static_cast<uint16_t>(pointer.pointerY));
  if (region >= 1 && region <= kMenuAreas.size()) menu.chosenSetting = kMenuAreas[region - 1].setting;
}

void TakeKey() {
  // A key without a character code gives 0 here and its scan code in the
  // next pass; that second code is matched like any character.
  menu.lastKey = pc::ReadKey();
  for (const MenuKey& key : kMenuKeys) {
    if (key.code == menu.lastKey) menu.chosenSetting = key.setting;
  }
}

void RunMenu() {
  do {
    UpdatePointer();
    if (LeftButtonPressed()) TakeClick();
    // A key read after the click overrides it, Esc included.
    if (pc::KeyWaiting()) TakeKey();
    // One pass per refresh: the pointer cannot show more often than that.
    pc::machine.video->WaitRefresh();
  } while (menu.chosenSetting.empty() && menu.lastKey != kEscape);
}

}  // namespace

void Soundsetup() {
  menu = MenuState{};
  // The picture buffer lives as long as the program; the heap goes back when it ends.
  screen::state.offscreenImage = pc::GetMem(pc::kScreenBytes);
  screen::SetVideoMode(pc::kModeGraphics);
  LoadPointerSprite();
  screen::LoadPicture(data_files::kMenuPicture, data_files::kMenuPalette);
  screen::ClearPalette();
  screen::ShowPicture();
  screen::FadeIn();
  SetUpRegions();

  RunMenu();

  screen::FadeOut();
  screen::SetVideoMode(pc::kModeText80);
  pc::machine.console->SetHighIntensity(true);
  if (menu.lastKey == kEscape) {
    pc::ConsoleWrite(kCancelledFarewell);
    pc::Exit(1);
  }
  pc::ConsoleWrite(kChosenFarewell);
  pc::machine.console->SetHighIntensity(false);
  soundcfg::WriteSoundSetting(menu.chosenSetting);
}

}  // namespace setup
