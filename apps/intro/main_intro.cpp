// quelmarda-intro: the launcher, in the copy that QM_PROGRAMS and QM_SAMPLES place.
#include "intro/launcher.h"
#include "intro/platform.h"

int main(int argc, char** argv) {
  intro::platform::PrepareProcess();
  return intro::RunIntro(intro::platform::Arguments(argc, argv), intro::Layout{QM_PROGRAMS, QM_SAMPLES, QM_VERSION});
}
