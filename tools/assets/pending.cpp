#include "tools/assets/assets.h"
namespace art {
void AddUiImages(std::vector<Job> &) {}
void AddTitleImages(std::vector<Job> &) {}
void AddSounds(std::vector<Job> &) {}
void AddMusic(std::vector<Job> &) {}
}
