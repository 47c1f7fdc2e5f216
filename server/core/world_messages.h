// The one send path of the world-wide settings messages.
#pragma once

constexpr unsigned int kWelcomeDigestSize = 20;
