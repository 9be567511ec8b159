#include "tools/assets/assets.h"
namespace art {
void AddSounds(std::vector<Job> &) {}
void AddMusic(std::vector<Job> &) {}
}
