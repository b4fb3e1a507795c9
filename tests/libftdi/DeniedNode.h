#pragma once
// Makes open() of one device node fail with EACCES, as the kernel does for a user without rights
// on the node. The tests run as root, whom file modes do not stop, so this stands in for them.
#include <string>

// An empty node lets every open through again.
void DenyDeviceNode(const std::string& node);
