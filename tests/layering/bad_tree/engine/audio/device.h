// Not built: an engine header may include the platform; the layers above
// must not reach it, however many headers lie between.
#pragma once
#include <AL/alc.h>
