// An algorithm header that includes wx: the layering check must refuse it.
#include <wx/string.h>
