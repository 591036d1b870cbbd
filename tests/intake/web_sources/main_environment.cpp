// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/core_application.h"
