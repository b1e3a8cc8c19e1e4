using System.Runtime.CompilerServices;
using HalvoEngine;

// Script loops over internal calls, timed by the internal-call benchmark.
public static class InternalCallLoops
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern int Add(int a, int b);

    public static int AddLoop(int count)
    {
        int sum = 0;
        for (int i = 0; i < count; ++i)
            sum = Add(sum, i);
        return sum;
    }

    // The same function, registered with the collector-safe switch around it.
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern int AddWithTransition(int a, int b);

    public static int AddWithTransitionLoop(int count)
    {
        int sum = 0;
        for (int i = 0; i < count; ++i)
            sum = AddWithTransition(sum, i);
        return sum;
    }

    // The game's ray cast from a script: along x through a row of colliders.
    public static int RaycastLoop(float y, int count)
    {
        Vector3 origin = new Vector3();
        origin.x = -100; origin.y = y;
        Vector3 direction = new Vector3();
        direction.x = 1;
        int hits = 0;
        RaycastHit hit;
        for (int i = 0; i < count; ++i)
        {
            if (Physics.Raycast(origin, direction, out hit, float.PositiveInfinity, -1))
                ++hits;
        }
        return hits;
    }

    // Bound by the benchmark to the engine's Material.SetFloat binding.
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern void SetFloat(Material material, string name, float value);

    public static void SetFloatLoop(Material material, string name, int count)
    {
        for (int i = 0; i < count; ++i)
            SetFloat(material, name, i);
    }

    // The record property scripts use most: a transform's position set, then read back.
    public static float PositionLoop(Transform transform, int count)
    {
        Vector3 position = new Vector3();
        float sum = 0;
        for (int i = 0; i < count; ++i)
        {
            position.x = i;
            transform.position = position;
            sum += transform.position.x;
        }
        return sum;
    }

    public static int LayerLoop(ProbedGameObject target, int count)
    {
        int sum = 0;
        for (int i = 0; i < count; ++i)
            sum += target.Layer();
        return sum;
    }

    public static int LayerWithTransitionLoop(ProbedGameObject target, int count)
    {
        int sum = 0;
        for (int i = 0; i < count; ++i)
            sum += target.LayerWithTransition();
        return sum;
    }
}

// A game object's twin with an instance internal call of its own, resolved through the frame as
// every instance binding resolves its object.
public class ProbedGameObject : GameObject
{
    // The engine makes its twins without running a constructor.
    ProbedGameObject() : base(null) {}

    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern int Layer();

    // The same function, registered with the collector-safe switch around it.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern int LayerWithTransition();
}
