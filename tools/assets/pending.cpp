/*
 * Defines three job-adding functions that each leave the job list unchanged.
 */
#include "tools/assets/assets.h"
namespace art {
void AddTitleImages(std::vector<Job> &) {}
void AddSounds(std::vector<Job> &) {}
void AddMusic(std::vector<Job> &) {}
}
