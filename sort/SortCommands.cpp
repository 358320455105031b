#include "table/CRowvexView.h"
