// Fixture: an engine step.
#pragma once
