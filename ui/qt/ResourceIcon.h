#pragma once
// The program's icons by resource number, for the toolkit side and the windows alike.
#include <QIcon>

// The icon with the given resource number; null when the program has none.
QIcon ResourceIcon(int id);
