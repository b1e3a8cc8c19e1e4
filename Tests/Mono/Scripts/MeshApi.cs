using System;
using HalvoEngine;

// Scripts building meshes at run time and reading them back through the mesh, mesh filter and
// skinned mesh renderer calls. Each returns what it saw as text, or the exception a call threw.
public static class MeshApi
{
    static Vector3 V(float x, float y, float z)
    {
        Vector3 v = new Vector3();
        v.x = x; v.y = y; v.z = z;
        return v;
    }

    static string Thrown(Action action)
    {
        try
        {
            action();
            return "";
        }
        catch (Exception e)
        {
            return e.GetType().FullName;
        }
    }

    static string Join(int[] values)
    {
        string text = "";
        for (int i = 0; i < values.Length; ++i)
            text += (i > 0 ? "," : "") + values[i];
        return text;
    }

    // Every channel's length, then the vertex count and the submesh count.
    public static string Lengths(Mesh mesh)
    {
        return mesh.vertices.Length + "|" + mesh.normals.Length + "|" + mesh.tangents.Length + "|" + mesh.uv.Length + "|" + mesh.uv2.Length +
            "|" + mesh.colors.Length + "|" + mesh.boneWeights.Length + "|" + mesh.bindposes.Length + "|" + mesh.triangles.Length + "|" +
            mesh.vertexCount + "|" + mesh.subMeshCount;
    }

    public static Mesh NewMesh() { return new Mesh(); }

    // A unit quad of four vertices, two triangles, normals along -z, no texture coordinates.
    public static Mesh NewQuad()
    {
        Mesh mesh = new Mesh();
        mesh.vertices = new Vector3[] { V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(1, 1, 0) };
        mesh.normals = new Vector3[] { V(0, 0, -1), V(0, 0, -1), V(0, 0, -1), V(0, 0, -1) };
        mesh.triangles = new int[] { 0, 2, 1, 1, 2, 3 };
        return mesh;
    }

    public static string SetNulls(Mesh mesh)
    {
        string vertices = Thrown(delegate { mesh.vertices = null; });
        string tangents = Thrown(delegate { mesh.tangents = null; });
        string normals = Thrown(delegate { mesh.normals = null; });
        return vertices + "|" + tangents + "|" + (normals == "" ? "quiet" : normals) + "|" + Lengths(mesh);
    }

    public static void SetNormalsOfLength(Mesh mesh, int count) { mesh.normals = new Vector3[count]; }

    public static void SetVertexCount(Mesh mesh, int count) { mesh.vertices = new Vector3[count]; }

    public static string Submeshes(Mesh mesh, bool whole)
    {
        mesh.subMeshCount = 3;
        if (whole)
            mesh.triangles = new int[] { 0, 1, 2 };
        else
            Mesh.INTERNAL_CALL_SetTriangles(mesh, new int[] { 1, 2, 3 }, 1);
        return mesh.subMeshCount + "|" + Join(Mesh.INTERNAL_CALL_GetTriangles(mesh, whole ? 0 : 1)) + "|" + Join(mesh.triangles);
    }

    public static string Strip(Mesh mesh)
    {
        string list = Join(Mesh.INTERNAL_CALL_GetTriangleStrip(mesh, 0));
        Mesh.INTERNAL_CALL_SetTriangleStrip(mesh, new int[] { 0, 1, 2, 3 }, 0);
        return "[" + list + "]|" + Join(Mesh.INTERNAL_CALL_GetTriangleStrip(mesh, 0)) + "|" + Join(mesh.triangles);
    }

    public static Color[] ColorsOf(Mesh mesh) { return mesh.colors; }

    public static string Skin(Mesh mesh)
    {
        BoneWeight[] weights = new BoneWeight[mesh.vertexCount];
        for (int i = 0; i < weights.Length; ++i)
        {
            weights[i].weight0 = 0.75f;
            weights[i].weight1 = 0.25f;
            weights[i].boneIndex0 = i % 2;
            weights[i].boneIndex1 = 1 - i % 2;
        }
        mesh.boneWeights = weights;
        Matrix4x4 pose = Matrix4x4.identity;
        pose.m13 = -1;
        mesh.bindposes = new Matrix4x4[] { Matrix4x4.identity, pose };
        BoneWeight second = mesh.boneWeights[1];
        return mesh.boneWeights.Length + "|" + second.weight0 + "," + second.weight1 + "," + second.boneIndex0 + "," + second.boneIndex1 + "|" +
            mesh.bindposes.Length + "|" + mesh.bindposes[1].m13;
    }

    public static string Tangents(Mesh mesh)
    {
        Vector4[] tangents = new Vector4[mesh.vertexCount];
        for (int i = 0; i < tangents.Length; ++i)
        {
            tangents[i].x = 1;
            tangents[i].w = -1;
        }
        mesh.tangents = tangents;
        Vector4 t = mesh.tangents[2];
        Vector3 n = mesh.normals[2];
        return t.x + "," + t.y + "," + t.z + "," + t.w + "|" + n.x + "," + n.y + "," + n.z;
    }

    public static string Bounds(Mesh mesh)
    {
        Mesh.INTERNAL_CALL_RecalculateBounds(mesh);
        return mesh.bounds.ToString();
    }

    public static string Filter(MeshFilter filter, Mesh mesh)
    {
        filter.sharedMesh = mesh;
        Mesh shared = filter.sharedMesh;
        Mesh own = filter.mesh;
        Mesh again = filter.mesh;
        return (shared == mesh) + "|" + (own != mesh) + "|" + (own == again) + "|" + (filter.sharedMesh == own) + "|" + own.vertexCount;
    }

    public static bool ClearFilter(MeshFilter filter)
    {
        filter.sharedMesh = null;
        return filter.sharedMesh == null;
    }

    public static string Skinned(SkinnedMeshRenderer renderer, Mesh mesh, Transform first, Transform second)
    {
        renderer.quality = 2;
        renderer.sharedMesh = mesh;
        renderer.skinNormals = false;
        renderer.updateWhenOffscreen = true;
        renderer.bones = new Transform[] { first, null, second };
        Transform[] bones = renderer.bones;
        string text = renderer.quality + "|" + (renderer.sharedMesh == mesh) + "|" + renderer.skinNormals + "|" + renderer.updateWhenOffscreen + "|" +
            bones.Length + "|" + bones[0].name + "," + (bones[1] == null ? "null" : bones[1].name) + "," + bones[2].name;
        renderer.bones = null;
        return text + "|" + renderer.bones.Length;
    }
}
