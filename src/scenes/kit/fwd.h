#pragma once
// Names the kit's headers pass around by reference, declared once.

namespace platform {
class Light;
class Material;
class Mesh;
class MeshRenderer;
class Node;
class RenderSettings;
class Scene;
}  // namespace platform

namespace scenes::kit {
class Scatter;
class Track;
struct Palette;
}  // namespace scenes::kit
