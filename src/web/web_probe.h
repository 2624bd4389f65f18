#pragma once
// The world the page's probe functions look at (null: none).
namespace sf {
class World;
void setProbedWorld(World* w);
}  // namespace sf
