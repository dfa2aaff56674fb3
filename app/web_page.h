// The game as the browser page sees it: the scripted runner's state dump and where a shown object
// is, for the page's tests (window.wriggle in platform/web/shell.html).
#pragma once

#include <string>
#include "platform/analytics/analytics.h"

#include "platform/core/engine.h"

void ShowGameToPage(platform::Engine& engine, platform::RecordingAnalytics* analytics);
// The share code at the end of the page's address ("#level=CODE"), empty when there is none.
std::string PageLevelCode();
