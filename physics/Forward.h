#pragma once

/// Forward declarations of the physics kit's classes.
namespace OgreOde
{
class Body;
class CollisionListener;
class Contact;
class EntityInformer;
class Geometry;
class HashTableSpace;
class InfinitePlaneGeometry;
class Mass;
class Space;
class StepHandler;
class TriangleMeshGeometry;
class World;
} // namespace OgreOde
