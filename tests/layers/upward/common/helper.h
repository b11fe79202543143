// Fixture: a shared helper.
#pragma once
