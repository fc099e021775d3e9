#include "gui_support.h"
#include <gtest/gtest.h>
