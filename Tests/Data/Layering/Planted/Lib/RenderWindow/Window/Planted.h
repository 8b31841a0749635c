// A window-layer header that reaches up into the algorithms: the layering check must refuse it.
#include "Src/Algorithm/Framework/Algorithm.h"
