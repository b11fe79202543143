// Fixture: a page.
#pragma once
