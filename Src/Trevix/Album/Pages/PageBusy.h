// The busy wheel the album's left pages show while they fill the photo list: the one of SpriteBusy.h, a 90-pixel
// square centred on the page. Main thread.
#pragma once

#include "Lib/RenderWindow/Core/SpriteBusy.h"

namespace PageBusy = SpriteBusy;
